#pragma once
#include "Model/Parsers/IBookParser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ePubReader {
class Epub;
}

namespace Quillbeck::Vellix::Model::Parsers {

// The pages of an EPUB book made of pictures: image documents of the spine are pages
// themselves, and an XHTML document of the spine contributes every manifest image it refers
// to (in manifest order). A book with at most one such page is a text EPUB, which the reading
// view refuses; its thumbnail is still its single image or its cover.
//
// Nothing of the book stays open between calls: every GetPage reopens the container and
// reads the page's entry, found at Open.
// Open and GetThumbnail fail with "Error while opening EPub file" (FileNotFoundException,
// UnauthorizedAccessException or IOException when the file cannot be read, NotSupportedException
// for encrypted entries, FormatException for everything else; the cause is logged).
class EPubParser final : public IBookParser
{
public:
    EPubParser();
    ~EPubParser() override;

    QCoro::Task<void> Open(QString path) override;
    int GetPageCount() const override;
    // The stored image of the page (the target size is ignored). A page whose image has
    // gone from the container fails with FormatException.
    QCoro::Task<PageInfoPtr> GetPage(PageRequest pageRequest) override;
    // The first image page, else the cover image, else nothing.
    QCoro::Task<PageInfoPtr> GetThumbnail(QString path) override;
    void Dispose() override;

    // True when the page list is absent or holds at most one page.
    bool IsTextEpub() const;
    // Manifest hrefs of the pages, in page order (the same href may occur more than once).
    QStringList ImagePages() const;

    struct ImagePageList
    {
        // Hrefs of every manifest item whose media type starts with "image/", manifest order.
        QStringList Images;
        // Hrefs of the image pages in page order.
        QStringList ImagePages;
        // The container path of each of ImagePages.
        QStringList ImagePaths;
    };
    // Walks the spine as described above. Blocking (pool). `stopRequested` is asked before
    // each spine item; once it answers true the walk ends with OperationCanceledException.
    static ImagePageList CalculateImagePages(ePubReader::Epub& epub, bool stopAfterFirstPage,
                                             const std::function<bool()>& stopRequested = {});

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace Quillbeck::Vellix::Model::Parsers
