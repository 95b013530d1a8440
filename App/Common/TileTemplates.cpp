/*
 * Builds the XML skeleton of a tile layout and fills its images and texts. GetTemplateContent
 * makes a document with one binding and empty slots; SetImage and SetText then fill the slots by
 * position, and AppendBinding joins a second layout to the first so that one document serves
 * several tile sizes. Positions count through the whole document, so it is simplest to fill each
 * layout before joining them.
 */
#include "Common/TileTemplates.h"

#include "Common/StartScreenManager.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::App::Common {

using Framework::Utils::ArgumentOutOfRangeException;

namespace {

// How many image and text slots a layout has.
struct Layout
{
    int Images;
    int Texts;
};

Layout LayoutOf(TileTemplateType type)
{
    switch (type) {
    case TileTemplateType::TileSquare150x150PeekImageAndText02: return {1, 2};
    case TileTemplateType::TileWide310x150PeekImage05: return {2, 2};
    case TileTemplateType::TileSquare310x310SmallImagesAndTextList05: return {3, 7};
    case TileTemplateType::TileSquare150x150Image: return {1, 0};
    case TileTemplateType::TileWide310x150ImageAndText01: return {1, 1};
    case TileTemplateType::TileSquare71x71Image: return {1, 0};
    }
    // A new layout needs a case here and in Name; without them its binding has no slots and an
    // empty template name.
    return {0, 0};
}

} // namespace

QString TileTemplates::Name(TileTemplateType type)
{
    switch (type) {
    case TileTemplateType::TileSquare150x150PeekImageAndText02: return QStringLiteral("TileSquare150x150PeekImageAndText02");
    case TileTemplateType::TileWide310x150PeekImage05: return QStringLiteral("TileWide310x150PeekImage05");
    case TileTemplateType::TileSquare310x310SmallImagesAndTextList05:
        return QStringLiteral("TileSquare310x310SmallImagesAndTextList05");
    case TileTemplateType::TileSquare150x150Image: return QStringLiteral("TileSquare150x150Image");
    case TileTemplateType::TileWide310x150ImageAndText01: return QStringLiteral("TileWide310x150ImageAndText01");
    case TileTemplateType::TileSquare71x71Image: return QStringLiteral("TileSquare71x71Image");
    }
    return {};
}

// TileWide310x150PeekImage05, for example, gives a binding with images 1 and 2 followed by texts 1
// and 2.
QDomDocument TileTemplates::GetTemplateContent(TileTemplateType type)
{
    QDomDocument document;
    QDomElement tile = document.createElement(QStringLiteral("tile"));
    document.appendChild(tile);
    QDomElement visual = document.createElement(QStringLiteral("visual"));
    visual.setAttribute(QStringLiteral("version"), 2);
    tile.appendChild(visual);
    QDomElement binding = document.createElement(QStringLiteral("binding"));
    binding.setAttribute(QStringLiteral("template"), Name(type));
    visual.appendChild(binding);
    const Layout layout = LayoutOf(type);
    // The ids in the XML start at 1, while the k of Nth, SetImage and SetText starts at 0: k = 0
    // is the element with id 1.
    for (int i = 1; i <= layout.Images; ++i) {
        QDomElement image = document.createElement(QStringLiteral("image"));
        image.setAttribute(QStringLiteral("id"), i);
        image.setAttribute(QStringLiteral("src"), QString());
        binding.appendChild(image);
    }
    for (int i = 1; i <= layout.Texts; ++i) {
        QDomElement text = document.createElement(QStringLiteral("text"));
        text.setAttribute(QStringLiteral("id"), i);
        binding.appendChild(text);
    }
    return document;
}

// Finds the k-th element of that name in document order, across all bindings. With a one-image
// layout first and another appended, image k = 1 is the first image of the appended one. A k out
// of range gives a null element, which the callers turn into an exception.
QDomElement TileTemplates::Nth(const QDomDocument& document, const QString& tagName, int k)
{
    const QDomNodeList nodes = document.elementsByTagName(tagName);
    if (k < 0 || k >= nodes.size())
        return {};
    return nodes.at(k).toElement();
}

void TileTemplates::SetImage(const QDomDocument& document, int k, const QString& src, const QString& alt)
{
    // A QDomElement is a handle to the shared node, so the change reaches the document although it
    // is passed as const.
    QDomElement image = Nth(document, QStringLiteral("image"), k);
    if (image.isNull())
        throw ArgumentOutOfRangeException("The tile layout has no image " + std::to_string(k));
    // Qt escapes markup when it writes the XML, but characters that XML forbids have to be taken
    // out beforehand.
    image.setAttribute(QStringLiteral("src"), StartScreenManager::WithoutControlCharacters(src));
    image.setAttribute(QStringLiteral("alt"), StartScreenManager::WithoutControlCharacters(alt));
}

void TileTemplates::SetText(QDomDocument& document, int k, const QString& text)
{
    QDomElement element = Nth(document, QStringLiteral("text"), k);
    if (element.isNull())
        throw ArgumentOutOfRangeException("The tile layout has no text " + std::to_string(k));
    // Old content goes first, so a second call replaces the text instead of adding to it.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(document.createTextNode(StartScreenManager::WithoutControlCharacters(text)));
}

void TileTemplates::AppendBinding(QDomDocument& target, const QDomDocument& source)
{
    QDomElement visual = Nth(target, QStringLiteral("visual"), 0);
    const QDomElement binding = Nth(source, QStringLiteral("binding"), 0);
    // Checked before anything is appended, so a failure leaves the target as it was.
    if (visual.isNull() || binding.isNull())
        throw ArgumentOutOfRangeException("A tile layout without visual or binding");
    // A node belongs to its document, so a deep copy is imported and the source stays unchanged.
    // Only the source's first binding is taken.
    visual.appendChild(target.importNode(binding, true));
}

} // namespace Quillbeck::Vellix::App::Common
