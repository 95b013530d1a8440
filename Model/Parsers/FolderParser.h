#pragma once
#include "Model/Parsers/IBookParser.h"

#include <QStringList>

#include <memory>

namespace Quillbeck::Vellix::Model::Parsers {

// The pages of a folder book: the image files directly inside the folder (sub-folders are
// not looked at), in page-number order, each read from its file when it is requested.
class FolderParser final : public IBookParser
{
public:
    FolderParser();
    ~FolderParser() override;

    QCoro::Task<void> Open(QString path) override;
    int GetPageCount() const override;
    // A page file that has gone since Open fails with FileNotFoundException.
    QCoro::Task<PageInfoPtr> GetPage(PageRequest pageRequest) override;
    // The first image file in the folder's listing order (not page order).
    QCoro::Task<PageInfoPtr> GetThumbnail(QString path) override;
    ThumbnailReader BlockingThumbnailReader(const QString& path) override;
    void Dispose() override;

    // Full paths in page order.
    QStringList PagePaths() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace Quillbeck::Vellix::Model::Parsers
