/*
 * Walks an XML document element by element for a caller that reads it top down. EnterRoot comes
 * first; NextChild then steps into a child, and the caller must finish that child with Skip, Text
 * or its own NextChild loop before asking for the next one. Moves go through ReadNext, which turns
 * reader errors into exceptions. _scopes runs alongside: entering an element pushes its namespace
 * declarations and finishing it pops them, which is what ResolvePrefix relies on.
 */
#include "Model/Storage/XmlCursor.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/XmlValueForms.h"

namespace Quillbeck::Vellix::Model::Storage {

using Framework::Utils::FormatException;

void XmlCursor::Fail(const QString& message) const
{
    throw FormatException(QStringLiteral("There is an error in XML document (%1, %2): %3")
                              .arg(_reader.lineNumber())
                              .arg(_reader.columnNumber())
                              .arg(message)
                              .toStdString());
}

void XmlCursor::ReadNext()
{
    _reader.readNext();
    if (_reader.hasError())
        Fail(_reader.errorString());
}

void XmlCursor::Push()
{
    // Pushed even when the element declares nothing, because finishing an element pops one entry
    // regardless.
    _scopes.push_back(_reader.namespaceDeclarations());
}

void XmlCursor::EnterRoot(QStringView name)
{
    while (!_reader.isStartElement()) {
        if (_reader.atEnd())
            Fail(QStringLiteral("Root element is missing."));
        ReadNext();
    }
    Push();
    if (_reader.name() != name || !_reader.namespaceUri().isEmpty())
        Fail(QStringLiteral("<%1 xmlns='%2'> was not expected.")
                 .arg(_reader.name().toString(), _reader.namespaceUri().toString()));
}

void XmlCursor::FinishDocument()
{
    // ReadNext throws on a reader error, so atEnd here means that the document really ended.
    while (!_reader.atEnd())
        ReadNext();
}

bool XmlCursor::NextChild()
{
    // The current token is the start tag of the parent or the end tag of a previous child.
    for (;;) {
        ReadNext();
        if (_reader.isStartElement()) {
            Push();
            return true;
        }
        if (_reader.isEndElement()) {
            _scopes.pop_back();
            return false;
        }
        if (_reader.atEnd())
            Fail(QStringLiteral("Unexpected end of file."));
    }
}

void XmlCursor::Skip()
{
    // Counts open tags, starting with the current element: with one child inside, the depth goes
    // 1, 2, 1, 0. Nested elements are not pushed to _scopes, so a single pop at the end is enough.
    int depth = 1;
    while (depth > 0) {
        ReadNext();
        if (_reader.isStartElement())
            ++depth;
        else if (_reader.isEndElement())
            --depth;
        else if (_reader.atEnd())
            Fail(QStringLiteral("Unexpected end of file."));
    }
    _scopes.pop_back();
}

QString XmlCursor::Text()
{
    QString text;
    for (;;) {
        ReadNext();
        if (_reader.isCharacters()) {
            // Appended, since the reader may deliver the text in several pieces, for example
            // around a comment.
            text += _reader.text();
        } else if (_reader.isEndElement()) {
            _scopes.pop_back();
            return text;
        } else if (_reader.isStartElement()) {
            Fail(QStringLiteral("Element '%1' holds an element where text was expected.").arg(_reader.name().toString()));
        } else if (_reader.atEnd()) {
            Fail(QStringLiteral("Unexpected end of file."));
        }
    }
}

QStringView XmlCursor::Name() const
{
    if (!_reader.namespaceUri().isEmpty())
        return {};
    return _reader.name();
}

bool XmlCursor::IsNil()
{
    // The attributes belong to the start tag, so this must be asked before Text, Skip or NextChild
    // moves on.
    const auto attributes = _reader.attributes();
    if (!attributes.hasAttribute(XmlValueForms::XsiNamespace, QStringLiteral("nil")))
        return false;
    const QString value = attributes.value(XmlValueForms::XsiNamespace, QStringLiteral("nil")).toString();
    return Parse([&] { return XmlValueForms::ParseBool(value); });
}

QString XmlCursor::ResolvePrefix(QStringView prefix) const
{
    // Innermost element first, so a prefix declared again deeper down hides the outer declaration.
    for (auto scope = _scopes.rbegin(); scope != _scopes.rend(); ++scope)
        for (const auto& declaration : *scope)
            if (declaration.prefix() == prefix)
                return declaration.namespaceUri().toString();
    return {};
}

void XmlCursor::CheckType(QStringView typeName)
{
    const auto attributes = _reader.attributes();
    if (!attributes.hasAttribute(XmlValueForms::XsiNamespace, QStringLiteral("type")))
        return;
    const QString value = attributes.value(XmlValueForms::XsiNamespace, QStringLiteral("type")).toString();
    const qsizetype colon = value.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : value.left(colon);
    const QString local = colon < 0 ? value : value.mid(colon + 1);
    // An unprefixed name is looked up under the empty prefix, so a default namespace in scope
    // makes it fail.
    if (local != typeName || !ResolvePrefix(prefix).isEmpty())
        Fail(QStringLiteral("The specified type was not recognized: name='%1'.").arg(value));
}

bool XmlCursor::HasSchemaType(QStringView typeName) const
{
    const auto attributes = _reader.attributes();
    if (!attributes.hasAttribute(XmlValueForms::XsiNamespace, QStringLiteral("type")))
        return false;
    const QString value = attributes.value(XmlValueForms::XsiNamespace, QStringLiteral("type")).toString().trimmed();
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return false;
    // The namespace bound to the prefix counts, not the prefix's spelling: "xs:string" passes just
    // like "xsd:string" when xs is bound to the XML Schema namespace.
    return value.mid(colon + 1) == typeName && ResolvePrefix(QStringView(value).left(colon)) == XmlValueForms::XsdNamespace;
}

} // namespace Quillbeck::Vellix::Model::Storage
