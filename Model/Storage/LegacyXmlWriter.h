#pragma once
#include "Model/Settings.h"
#include "Model/SmartViews/SmartView.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace Quillbeck::Vellix::Model::Storage {

// Writes the settings document: UTF-8 with a byte-order mark, CR LF, two blanks of indent
// per level, no line break after the root's end tag. An enumeration value outside its
// members cannot be written: ArgumentException, and nothing is written to the device.
class LegacyXmlWriter
{
public:
    static void WriteSettings(QIODevice& output, const Settings& settings);
    static QByteArray WriteSettings(const Settings& settings);
    // The CurrentSmartView element's children, at the given indentation.
    static void WriteSmartView(QString& xml, const SmartViews::SmartView& view, int depth);
};

} // namespace Quillbeck::Vellix::Model::Storage
