/*
 * Holds one page's encoded bytes in an open QBuffer and swaps that buffer when an image operation
 * succeeds. The operations pass the bytes to ImageHelper, wait for the result and only then
 * replace the stream, so a failure leaves the old page in place. Without content they return at
 * once.
 */
#include "Model/Parsers/PageInfo.h"

#include "Model/Helpers/ImageHelper.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcPageInfo, "vellix.parsers.page")

namespace Quillbeck::Vellix::Model::Parsers {

using Helpers::ImageHelper;

PageInfo::PageInfo(std::unique_ptr<QBuffer> content) : _content(std::move(content))
{
    if (_content) {
        // A closed buffer could not be read or rewound, so it is opened before the seek.
        if (!_content->isOpen())
            _content->open(QIODevice::ReadWrite);
        _content->seek(0);
    }
}

PageInfo::PageInfo(const QByteArray& bytes) : PageInfo(MakeStream(bytes)) {}

PageInfo::~PageInfo() = default;

std::unique_ptr<QBuffer> PageInfo::MakeStream(const QByteArray& bytes)
{
    auto stream = std::make_unique<QBuffer>();
    // QBuffer ignores setData while it is open, so the data goes in first.
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    return stream;
}

void PageInfo::SetContent(std::unique_ptr<QBuffer> content)
{
    if (content) {
        if (!content->isOpen())
            content->open(QIODevice::ReadWrite);
        content->seek(0);
    }
    // A null argument is accepted and leaves the page without content.
    _content = std::move(content);
}

QByteArray PageInfo::Bytes() const
{
    return _content ? _content->data() : QByteArray();
}

QCoro::Task<void> PageInfo::ResizeImage(std::optional<quint32> targetWidth, std::optional<quint32> targetHeight)
{
    if (!_content || (!targetWidth && !targetHeight))
        co_return;
    std::optional<QByteArray> resized = co_await ImageHelper::ResizeImage(Bytes(), targetWidth, targetHeight);
    // No result means that the present stream stays.
    if (resized)
        SetContent(MakeStream(*resized));
}

QCoro::Task<void> PageInfo::CropImage()
{
    if (!_content)
        co_return;
    QByteArray cropped;
    try {
        cropped = co_await ImageHelper::GetCroppedBitmapAsync(Bytes());
    } catch (const std::exception& e) {
        qCWarning(lcPageInfo) << "page kept uncropped:" << e.what();
        co_return;
    }
    // An empty result counts as a failure too; storing it would blank the page.
    if (cropped.isEmpty()) {
        qCWarning(lcPageInfo) << "page kept uncropped: cropping produced no image";
        co_return;
    }
    SetContent(MakeStream(cropped));
}

QCoro::Task<void> PageInfo::ApplyNightMode(double whites, double r, double g, double b)
{
    if (!_content)
        co_return;
    // An exception leaves the coroutine here, before SetContent.
    QByteArray recoloured = co_await ImageHelper::GetNightMode(Bytes(), whites, r, g, b);
    SetContent(MakeStream(recoloured));
}

void PageInfo::Dispose()
{
    _content.reset();
    _image = QImage();
}

} // namespace Quillbeck::Vellix::Model::Parsers
