/*
 * Puts the global state behind the tile tests into a known condition and turns tile XML into
 * values that are easy to compare. SetUp replaces the settings and the library and hands
 * StartScreenManager a tile double and a thumbnail generator; TearDown takes both out again. A
 * test adds books to the root shelf, runs the code under test, then reads the double's
 * notifications or the generator's record. XML goes through Parse first, then Texts or Attributes
 * pick out the parts.
 */
#pragma once
#include "Common/StartScreenManager.h"
#include "Common/Strings.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Platform/MemoryTileService.h"
#include "common/TestSupport.h"

#include <QDomDocument>
#include <QTextStream>
#include <gtest/gtest.h>

#include <memory>

namespace TilesTest {

using namespace Quillbeck::Vellix;
using App::Common::StartScreenManager;
using ThumbnailSize = Model::Helpers::ImageHelper::ThumbnailSize;

// A fresh library and settings, the tile double, and a thumbnail maker that records what
// it was asked for (and in which order relative to the tile requests).
class TilesFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        App::Common::Strings::LoadTranslations();
        Model::Settings fresh;
        Model::Settings::Instance().SetFields(fresh);
        Model::Library::ResetInstance();
        tiles = std::make_shared<Platform::MemoryTileService>();
        StartScreenManager::SetTileService(tiles);
        // The lambda captures this fixture, so it must be taken out of the static manager before
        // the fixture is destroyed. Its body does not suspend: the flags are set when the call
        // returns.
        StartScreenManager::SetThumbnailGenerator([this](Model::BookPtr book, ThumbnailSize size) -> QCoro::Task<void> {
            generated << QStringLiteral("%1 %2").arg(book->FriendlyName).arg(int(size));
            // Only these two sizes have a flag set here; another size is just recorded.
            if (size == ThumbnailSize::Large)
                book->HasLargeThumbnail = true;
            if (size == ThumbnailSize::Wide)
                book->HasWideThumbnail = true;
            co_return;
        });
    }
    void TearDown() override
    {
        // The manager's hooks are static and outlive the test, so both are cleared here.
        StartScreenManager::SetTileService(nullptr);
        StartScreenManager::SetThumbnailGenerator(nullptr);
        Model::Library::ResetInstance();
    }

    // A book of the library's root shelf, with its thumbnails made unless told otherwise.
    Model::BookPtr AddBook(const QString& name, int currentPage, int pageCount, bool withThumbnails = true)
    {
        // The books share one path; the fresh Id is what tells them apart.
        auto book = std::make_shared<Model::Book>(QStringLiteral("/books/book.cbz"), name);
        book->Id = QUuid::createUuid();
        book->CurrentPage = currentPage;
        book->PageCount = pageCount;
        book->HasLargeThumbnail = book->HasWideThumbnail = book->HasThumbnail = withThumbnails;
        Model::Library::Instance().Shelf->Books.push_back(book);
        return book;
    }

    static QString Url(const Model::BookPtr& book, ThumbnailSize size)
    {
        return Model::Storage::StorageManager::GetBookThumbnailUrl(book->Id, size);
    }
    static QString Id(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

    // The document's root element in one canonical form, to compare two documents.
    static std::string Canonical(const QDomDocument& document)
    {
        QString text;
        QTextStream stream(&text);
        // An indent of -1 adds no whitespace, and starting at the root element leaves out the XML
        // declaration.
        document.documentElement().save(stream, -1);
        return text.toStdString();
    }
    static std::string Canonical(const QString& xml)
    {
        QDomDocument document;
        // ASSERT_TRUE needs a void function, so a parse failure is reported and the code goes on
        // with the document as it is.
        EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
        return Canonical(document);
    }
    static QDomDocument Parse(const QString& xml)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
        return document;
    }
    static QStringList Texts(const QDomDocument& document)
    {
        QStringList texts;
        const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("text"));
        for (int i = 0; i < nodes.size(); ++i)
            texts << nodes.at(i).toElement().text();
        return texts;
    }
    static QStringList Attributes(const QDomDocument& document, const QString& tag, const QString& attribute)
    {
        QStringList values;
        const QDomNodeList nodes = document.elementsByTagName(tag);
        // An element without the attribute adds an empty string, so positions still match the
        // elements.
        for (int i = 0; i < nodes.size(); ++i)
            values << nodes.at(i).toElement().attribute(attribute);
        return values;
    }
    QStringList AppTile() const { return tiles->Notifications(StartScreenManager::AppId); }

    std::shared_ptr<Platform::MemoryTileService> tiles;
    QStringList generated;
};

} // namespace TilesTest
