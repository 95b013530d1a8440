#pragma once
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <vector>

namespace Quillbeck::Vellix::Model::Storage {

// A QXmlStreamReader that walks one element at a time and turns every problem into a
// FormatException with the line and column. Keeps the namespace declarations in scope so
// that xsi:type values ("xsd:string") can be resolved.
class XmlCursor
{
public:
    explicit XmlCursor(QXmlStreamReader& reader) : _reader(reader) {}

    // Moves to the document's first element; fails unless it is `name` in no namespace.
    void EnterRoot(QStringView name);
    // After the root: the rest must be well-formed too.
    void FinishDocument();

    // The next child element of the current one; false (at its end tag) when there is none.
    bool NextChild();
    // Skips the current element with all its content.
    void Skip();
    // The text content of the current element; fails when it holds child elements.
    QString Text();

    // The current element's name when it is in no namespace; empty otherwise.
    QStringView Name() const;
    // The current element's attributes in no namespace, for one pass over them.
    template <typename F>
    void ForEachAttribute(F&& f) const
    {
        const QXmlStreamAttributes attributes = _reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes)
            if (attribute.namespaceUri().isEmpty())
                f(attribute.name(), attribute.value());
    }
    // Marked with xsi:nil "true" or "1".
    bool IsNil();
    // Fails unless the element carries no xsi:type, or one naming `typeName` in no namespace.
    void CheckType(QStringView typeName);
    // Whether xsi:type names the XML Schema type `typeName` ("xsd:string").
    bool HasSchemaType(QStringView typeName) const;

    [[noreturn]] void Fail(const QString& message) const;
    // Runs `parse`, turning its FormatException into one with the position.
    template <typename F>
    auto Parse(F&& parse) -> decltype(parse())
    {
        try {
            return parse();
        } catch (const std::exception& e) {
            Fail(QString::fromUtf8(e.what()));
        }
    }

private:
    void ReadNext();
    void Push();
    QString ResolvePrefix(QStringView prefix) const;

    QXmlStreamReader& _reader;
    // Declarations of the open elements, outermost first.
    std::vector<QXmlStreamNamespaceDeclarations> _scopes;
};

} // namespace Quillbeck::Vellix::Model::Storage
