/*
 * Helpers for tests that lay out a library on disk and then inspect the shelves made from it. One
 * function writes the files; the others reduce a shelf to sorted names or look up one child or
 * book, so expectations don't depend on the order in which entries were found.
 */
#pragma once
#include "Model/Shelf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace LibraryFixtures {

using Quillbeck::Vellix::Model::BookPtr;
using Quillbeck::Vellix::Model::Shelf;
using Quillbeck::Vellix::Model::ShelfPtr;

// Creates the files (and their folders) under root; a path ending with "/" is a folder.
inline void Make(const QString& root, const QStringList& paths, const QByteArray& content = "x")
{
    for (const QString& relative : paths) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // Opening a file for writing doesn't create its folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

// Lists direct children only, without their own shelves.
inline QStringList ShelfNames(const Shelf& shelf)
{
    QStringList names;
    for (const auto& child : shelf.Shelves)
        names << child->Name;
    names.sort();
    return names;
}

inline QStringList BookNames(const Shelf& shelf)
{
    QStringList names;
    for (const auto& book : shelf.Books)
        names << book->FileName;
    names.sort();
    return names;
}

inline ShelfPtr Child(const Shelf& shelf, const QString& name)
{
    for (const auto& child : shelf.Shelves)
        if (child->Name == name)
            return child;
    return nullptr;
}

// Searches GetAllBooks() rather than Books. The first match wins, and nullptr means none.
inline BookPtr BookNamed(const Shelf& shelf, const QString& fileName)
{
    for (const auto& book : shelf.GetAllBooks())
        if (book->FileName == fileName)
            return book;
    return nullptr;
}

} // namespace LibraryFixtures
