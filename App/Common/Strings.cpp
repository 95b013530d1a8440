/*
 * Looks up localised texts through Qt's translators and fills numbered placeholders in them.
 * LoadTranslations installs the translators that both Get overloads then reach through qtTrId, so
 * a Get before it returns the bare key.
 */
#include "Common/Strings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace Quillbeck::Vellix::App::Common {

void Strings::LoadTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return;
    translator = new QTranslator(QCoreApplication::instance());
    // English holds every key; it is loaded first so that a partial translation falls back.
    static QTranslator* english = new QTranslator(QCoreApplication::instance());
    if (english->load(QStringLiteral(":/i18n/vellix_en.qm")))
        QCoreApplication::installTranslator(english);
    // Qt asks the translator installed last first, so the user's language goes before English. An
    // English match is not installed a second time.
    if (translator->load(QLocale(), QStringLiteral("vellix"), QStringLiteral("_"), QStringLiteral(":/i18n"))
        && translator->language() != QStringLiteral("en"))
        QCoreApplication::installTranslator(translator);
}

QString Strings::Get(const char* key)
{
    return qtTrId(key);
}

QString Strings::Get(const QString& key)
{
    // The bytes must outlive the qtTrId call, which takes a bare pointer.
    const QByteArray id = key.toUtf8();
    return qtTrId(id.constData());
}

QString Strings::Format(const QString& format, const QStringList& arguments)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const auto match = it.next();
        result += format.mid(last, match.capturedStart() - last);
        const int index = match.captured(1).toInt();
        // "{1} of {0}" with the arguments 9 and 2 gives "2 of 9"; a "{5}" without an argument
        // stays as it is.
        result += index < arguments.size() ? arguments.at(index) : match.captured(0);
        last = match.capturedEnd();
    }
    result += format.mid(last);
    return result;
}

} // namespace Quillbeck::Vellix::App::Common
