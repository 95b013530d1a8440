#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Quillbeck::Vellix::Model::Parsers {

// One page handed out by a parser: an in-memory stream with the page's encoded image bytes
// (as the book stores them), and the bitmap the reading view makes from it. The caller owns
// the page and everything in it; a page never refers back to its parser or book file.
//
// A main-thread object. The image operations decode and encode on the pool and complete
// once the new Content is in place; each leaves exactly one live Content stream. A page is
// not destroyed while one of its image operations runs, and they are not overlapped.
class PageInfo
{
public:
    // Takes the stream (opened read-write when closed) and rewinds it.
    explicit PageInfo(std::unique_ptr<QBuffer> content);
    // A new stream over the bytes (shared, not copied).
    explicit PageInfo(const QByteArray& bytes);
    PageInfo(const PageInfo&) = delete;
    PageInfo& operator=(const PageInfo&) = delete;
    ~PageInfo();

    // Nothing after Dispose.
    QBuffer* Content() const { return _content.get(); }
    // Replaces the stream; the old one is closed and freed.
    void SetContent(std::unique_ptr<QBuffer> content);
    // All bytes of Content, whatever its position; empty without one.
    QByteArray Bytes() const;

    const QImage& Image() const { return _image; }
    void SetImage(const QImage& image) { _image = image; }

    // Keeps the scaled page; a page smaller than the target, or no target at all, stays as
    // it is. An unreadable image fails with FormatException and leaves Content unchanged.
    QCoro::Task<void> ResizeImage(std::optional<quint32> targetWidth, std::optional<quint32> targetHeight);
    // Keeps the page without its plain margins. When cropping fails the uncropped page
    // stays (a page must never vanish because its margins could not be found); the failure
    // is logged.
    QCoro::Task<void> CropImage();
    // Near-white pixels tinted for reading in the dark (ImageHelper::GetNightMode). A
    // failure reaches the caller and leaves Content unchanged.
    QCoro::Task<void> ApplyNightMode(double whites, double r, double g, double b);

    // Frees Content (when there is one) and clears Image.
    void Dispose();

private:
    static std::unique_ptr<QBuffer> MakeStream(const QByteArray& bytes);

    std::unique_ptr<QBuffer> _content;
    QImage _image;
};

using PageInfoPtr = std::unique_ptr<PageInfo>;

} // namespace Quillbeck::Vellix::Model::Parsers
