#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ePubReader {

// A small read-only element tree built with QXmlStreamReader (namespace-aware, well-formedness
// checked). Nesting is bounded so that a hostile document cannot exhaust the stack.
class XmlElement
{
public:
    static constexpr int DefaultMaxDepth = 256;

    // Parses a whole document and returns its root element; malformed XML throws FormatException.
    static XmlElement Parse(const QByteArray& data, int maxDepth = DefaultMaxDepth);

    const QString& NamespaceUri() const { return _namespaceUri; }
    const QString& LocalName() const { return _localName; }
    bool Is(const QString& localName, const QString& namespaceUri) const
    {
        return _localName == localName && _namespaceUri == namespaceUri;
    }

    // The value of the first attribute with this local name (any namespace); null when absent.
    QString Attribute(const QString& localName) const;
    // The value of the attribute with this local name in this namespace; null when absent.
    QString Attribute(const QString& namespaceUri, const QString& localName) const;
    bool HasAttribute(const QString& localName) const { return !Attribute(localName).isNull(); }

    // The namespace this element declares for the prefix ("" is the default namespace);
    // null when it declares none.
    QString DeclaredNamespace(const QString& prefix) const;

    const std::vector<XmlElement>& Children() const { return _children; }
    // The first child element with this local name and namespace, or nullptr.
    const XmlElement* Child(const QString& localName, const QString& namespaceUri) const;
    QList<const XmlElement*> ChildrenNamed(const QString& localName, const QString& namespaceUri) const;
    // The first descendant (document order) that satisfies the predicate, or nullptr.
    const XmlElement* FindDescendant(const std::function<bool(const XmlElement&)>& predicate) const;
    void ForEachDescendant(const std::function<void(const XmlElement&)>& visit) const;

    // All character data below this element, in document order.
    QString Text() const;

private:
    struct Attr
    {
        QString NamespaceUri;
        QString LocalName;
        QString Value;
    };
    // Text runs and child elements in document order; Child is -1 for a text run.
    struct Segment
    {
        QString Text;
        qsizetype Child = -1;
    };

    friend class XmlElementBuilder;

    void AppendText(QString& out) const;

    QString _namespaceUri;
    QString _localName;
    QList<Attr> _attributes;
    QList<std::pair<QString, QString>> _declarations;
    std::vector<XmlElement> _children;
    QList<Segment> _segments;
};

} // namespace ePubReader
