#pragma once
#include "Model/Parsers/IBookParser.h"

#include <QStringList>

#include <memory>

namespace Quillbeck::Vellix::Model::Parsers {

// The pages of a comic archive (ZIP, RAR 4 and 5, 7z, TAR, gzip-compressed TAR), recognised
// from the content: its image entries in page-number order.
//
// An archive whose entries can be reached one by one (ZIP, TAR, non-solid RAR) is reopened
// for every page, and the page is found by walking the headers without decompressing what
// lies before it. A solid archive (solid RAR, 7z, anything behind a compression filter) can
// only be decompressed front to back, once: Open lists its pages from the headers (7z's
// header database, RAR 5's block headers read on their own, a walk over the headers of
// RAR 4 and compressed TAR that keeps nothing), and one pass on the pool that starts right
// after decompresses them in stream order; a request for a page that pass has not reached
// yet waits for that page only. The pages stay in memory up to a budget and beyond it in a
// folder of the parser's own in the application's cache folder, until Dispose. A ZIP that
// the archive reader refuses is read with a second ZIP reader; other formats keep the
// archive reader's own error.
//
// Decompression is bounded (ArchiveLimits): too many entries, or an entry or a whole solid
// archive larger than its limit, ends in a FormatException, never in exhausted memory.
class CbzParser final : public IBookParser
{
public:
    CbzParser();
    ~CbzParser() override;

    QCoro::Task<void> Open(QString path) override;
    int GetPageCount() const override;
    QCoro::Task<PageInfoPtr> GetPage(PageRequest pageRequest) override;
    // Solid archives: the first image in stream order (decompression stops there); others:
    // the first image entry by plain name order; second ZIP reader: the first image entry
    // in directory order.
    QCoro::Task<PageInfoPtr> GetThumbnail(QString path) override;
    ThumbnailReader BlockingThumbnailReader(const QString& path) override;
    void Dispose() override;

    // What Open found.
    bool IsSolidArchive() const;
    bool UsesFallbackLibrary() const;
    // Entry names in page order.
    QStringList PageNames() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace Quillbeck::Vellix::Model::Parsers
