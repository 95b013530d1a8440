/*
 * Reads and writes whole text files in blocking functions, each with a coroutine twin that runs
 * the same function on the pool. Failures leave as exceptions built from the QFile's error state,
 * and through the twins they reach the awaiting caller with their type intact.
 */
#include "Framework/Utils/StorageFileExtensions.h"

#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace Quillbeck::Framework::Utils {

void StorageFileExtensions::WriteAllText(const QString& storageFile, const QString& content)
{
    QFile file(storageFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FileErrors::Throw(file, QStringLiteral("cannot open for writing"));
    const QByteArray bytes = content.toUtf8();
    // A write may only fill QFile's buffer, so the flush makes a late failure such as a full disk
    // show up here.
    if (file.write(bytes) != bytes.size() || !file.flush())
        FileErrors::Throw(file, QStringLiteral("cannot write"));
    file.close();
    // close() returns nothing; error() is the one way to learn that it failed.
    if (file.error() != QFileDevice::NoError)
        FileErrors::Throw(file, QStringLiteral("cannot write"));
}

QString StorageFileExtensions::ReadAllText(const QString& storageFile)
{
    QFile file(storageFile);
    if (!file.open(QIODevice::ReadOnly))
        FileErrors::Throw(file, QStringLiteral("cannot open for reading"));
    const QByteArray bytes = file.readAll();
    // An empty result can mean an empty file or a failed read, and only error() tells them apart.
    if (file.error() != QFileDevice::NoError)
        FileErrors::Throw(file, QStringLiteral("cannot read"));
    // Bytes FF FE 41 00 select UTF-16LE and give "A"; without a mark the lookup is empty and UTF-8
    // applies.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding); // drops the byte-order mark
    return decoder.decode(bytes);
}

QCoro::Task<void> StorageFileExtensions::WriteAllTextAsync(QString storageFile, QString content)
{
    co_await ThreadHelper::RunOnPool(&WriteAllText, storageFile, content);
}

QCoro::Task<QString> StorageFileExtensions::ReadAllTextAsync(QString storageFile)
{
    co_return co_await ThreadHelper::RunOnPool(&ReadAllText, storageFile);
}

} // namespace Quillbeck::Framework::Utils
