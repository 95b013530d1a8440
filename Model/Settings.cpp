#include "Model/Settings.h"

#include <QCoreApplication>
#include <QThread>

namespace Quillbeck::Vellix::Model {

Settings& Settings::Instance()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static Settings instance;
    return instance;
}

void Settings::SetDefaults()
{
    Context = AppContext::Library;
    ShelfId = QUuid();
    BookId = QUuid();
    PageBackgroundColor = DarkBackgroundColor;
    CurrentSmartView.reset();
}

void Settings::SetFields(const Settings& other)
{
    if (&other != this)
        *this = other;
}

} // namespace Quillbeck::Vellix::Model
