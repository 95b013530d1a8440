#pragma once
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace Quillbeck::Vellix::App::Common {

// The tile layouts the application tile is filled from in code.
enum class TileTemplateType {
    TileSquare150x150PeekImageAndText02,
    TileWide310x150PeekImage05,
    TileSquare310x310SmallImagesAndTextList05,
    TileSquare150x150Image,
    TileWide310x150ImageAndText01,
    TileSquare71x71Image,
};

// Empty documents of those layouts, and the setters that fill their images and texts
// through the document (so no title can change its markup).
class TileTemplates
{
public:
    static QDomDocument GetTemplateContent(TileTemplateType type);
    static QString Name(TileTemplateType type);

    // The k-th (from 0, document order) element of that name; a null element when absent.
    static QDomElement Nth(const QDomDocument& document, const QString& tagName, int k);
    // Fails with ArgumentOutOfRangeException when the layout has no such image or text.
    static void SetImage(const QDomDocument& document, int k, const QString& src, const QString& alt);
    static void SetText(QDomDocument& document, int k, const QString& text);
    // Appends a deep copy of `source`'s first binding to `target`'s first visual.
    static void AppendBinding(QDomDocument& target, const QDomDocument& source);
};

} // namespace Quillbeck::Vellix::App::Common
