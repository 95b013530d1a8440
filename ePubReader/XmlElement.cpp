/*
 * Turns XML bytes into a tree of elements that owns copies of its strings, then answers lookups on
 * that tree. A builder pulls tokens from a stream reader and recurses one call per nesting level.
 * Each element keeps its child elements in one list, and in a second list the order in which text
 * runs and children appeared. Lookups by name scan the first list, while text extraction walks the
 * second so that mixed content comes out in document order.
 */
#include "ePubReader/XmlElement.h"

#include "Framework/Utils/Exceptions.h"

#include <QXmlStreamReader>

using namespace Quillbeck::Framework::Utils;

namespace ePubReader {

class XmlElementBuilder
{
public:
    XmlElementBuilder(const QByteArray& data, int maxDepth) : _reader(data), _maxDepth(maxDepth) {}

    XmlElement Build()
    {
        while (!_reader.atEnd()) {
            const auto token = _reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // The root counts as level 1, so a limit of 256 accepts 256 levels and rejects the
                // 257th.
                XmlElement root = ReadElement(1);
                // Anything after the root must still be well-formed.
                while (!_reader.atEnd())
                    _reader.readNext();
                // The loop above also stops on an error, because atEnd() is true then; only this
                // check tells a clean end from a broken one.
                Check();
                return root;
            }
        }
        Check();
        throw FormatException("The XML document has no root element.");
    }

private:
    void Check()
    {
        if (_reader.hasError())
            throw FormatException("Malformed XML at line " + std::to_string(_reader.lineNumber()) + ", column "
                                  + std::to_string(_reader.columnNumber()) + ": "
                                  + _reader.errorString().toStdString());
    }

    // Called at a StartElement token; returns after its EndElement.
    XmlElement ReadElement(int depth)
    {
        // Tested before anything is read or recursed into. With a limit of 2, `<a><b><c/></b></a>`
        // fails when c starts at depth 3.
        if (depth > _maxDepth)
            throw FormatException("The XML document is nested more than " + std::to_string(_maxDepth)
                                  + " levels deep.");
        XmlElement element;
        // The reader hands out views that hold only until the next token, so names and values are
        // copied before reading on.
        element._namespaceUri = _reader.namespaceUri().toString();
        element._localName = _reader.name().toString();
        for (const QXmlStreamAttribute& a : _reader.attributes())
            element._attributes.append(
                {a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
        for (const QXmlStreamNamespaceDeclaration& d : _reader.namespaceDeclarations())
            element._declarations.append({d.prefix().toString(), d.namespaceUri().toString()});

        while (!_reader.atEnd()) {
            switch (_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                element._children.push_back(ReadElement(depth + 1));
                // An index is stored instead of a pointer because a later push_back may move the
                // children to new memory.
                element._segments.append({QString(), qsizetype(element._children.size() - 1)});
                break;
            case QXmlStreamReader::Characters:
                // The reader can deliver one stretch of text in pieces, for example around a
                // comment or a CDATA section, so adjacent pieces are joined. `a<b/>c` gives the
                // segments "a", child 0, "c".
                if (!element._segments.isEmpty() && element._segments.back().Child < 0)
                    element._segments.back().Text += _reader.text();
                else
                    element._segments.append({_reader.text().toString(), -1});
                break;
            case QXmlStreamReader::EndElement:
                return element;
            default:
                break;
            }
        }
        // Input cut off inside an element normally sets a reader error, so this throws with the
        // position before the general message below is reached.
        Check();
        throw FormatException("The XML document ends inside an element.");
    }

    QXmlStreamReader _reader;
    int _maxDepth;
};

XmlElement XmlElement::Parse(const QByteArray& data, int maxDepth)
{
    return XmlElementBuilder(data, maxDepth).Build();
}

QString XmlElement::Attribute(const QString& localName) const
{
    // A null result means "absent", so an attribute written as `a=""` must come back as empty but
    // not null; HasAttribute relies on this.
    for (const Attr& a : _attributes)
        if (a.LocalName == localName)
            return a.Value.isNull() ? QStringLiteral("") : a.Value;
    return {};
}

QString XmlElement::Attribute(const QString& namespaceUri, const QString& localName) const
{
    for (const Attr& a : _attributes)
        if (a.LocalName == localName && a.NamespaceUri == namespaceUri)
            return a.Value.isNull() ? QStringLiteral("") : a.Value;
    return {};
}

QString XmlElement::DeclaredNamespace(const QString& prefix) const
{
    for (const auto& [p, uri] : _declarations)
        if (p == prefix)
            return uri.isNull() ? QStringLiteral("") : uri;
    return {};
}

// The pointer refers into this element's own child list, so it is valid only while this element
// lives and is not assigned to or moved from.
const XmlElement* XmlElement::Child(const QString& localName, const QString& namespaceUri) const
{
    for (const XmlElement& c : _children)
        if (c.Is(localName, namespaceUri))
            return &c;
    return nullptr;
}

QList<const XmlElement*> XmlElement::ChildrenNamed(const QString& localName, const QString& namespaceUri) const
{
    QList<const XmlElement*> found;
    for (const XmlElement& c : _children)
        if (c.Is(localName, namespaceUri))
            found.append(&c);
    return found;
}

const XmlElement* XmlElement::FindDescendant(const std::function<bool(const XmlElement&)>& predicate) const
{
    // Each child is tested before its own descendants, which gives document order; the element the
    // search starts from is never tested.
    for (const XmlElement& c : _children) {
        if (predicate(c))
            return &c;
        if (const XmlElement* deeper = c.FindDescendant(predicate))
            return deeper;
    }
    return nullptr;
}

void XmlElement::ForEachDescendant(const std::function<void(const XmlElement&)>& visit) const
{
    for (const XmlElement& c : _children) {
        visit(c);
        c.ForEachDescendant(visit);
    }
}

QString XmlElement::Text() const
{
    QString out;
    AppendText(out);
    return out;
}

void XmlElement::AppendText(QString& out) const
{
    // Every call appends to the same string, so nested text is not copied again at each level.
    for (const Segment& s : _segments) {
        if (s.Child < 0)
            out += s.Text;
        else
            _children[size_t(s.Child)].AppendText(out);
    }
}

} // namespace ePubReader
