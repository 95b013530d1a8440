/*
 * Backs two QML helpers: one remembers the item serving as title bar and passes its chromeless
 * flag on to WindowManager, the other positions and fades in a background image.
 * BackgroundBehavior::Attach hides the image, and a ready status then leads through
 * AssociatedObject_ImageOpened to CalculatePadding and the fade. A later change of the window's
 * width moves the image again without repeating the fade.
 */
#include "Common/TitleBarBehavior.h"

#include "Common/WindowManager.h"
#include "Framework/Utils/Exceptions.h"

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace Quillbeck::Vellix::App::Common {

TitleBarBehavior::TitleBarBehavior(QObject* parent) : QObject(parent) {}

void TitleBarBehavior::Attach(QObject* associatedObject)
{
    auto* item = qobject_cast<QQuickItem*>(associatedObject);
    if (!item)
        throw Framework::Utils::ArgumentException("TitleBarBehavior can be attached only to UIElement");
    _associatedObject = item;
}

QQuickItem* TitleBarBehavior::AssociatedObject() const
{
    return qobject_cast<QQuickItem*>(_associatedObject.data());
}

void TitleBarBehavior::SetIsChromeless(bool value)
{
    if (_isChromeless == value)
        return;
    _isChromeless = value;
    WindowManager::SetExtendViewIntoTitleBar(value);
    Q_EMIT IsChromelessChanged();
}

BackgroundBehavior::BackgroundBehavior(QObject* parent) : QObject(parent) {}

void BackgroundBehavior::SetDuration(double seconds)
{
    if (_duration == seconds)
        return;
    _duration = seconds;
    Q_EMIT DurationChanged();
}

// An image of 1920 by 1080 in a window 1280 wide is scaled to a height of 720, and a quarter of
// that gives -180.
double BackgroundBehavior::CalculateOffset(double pixelWidth, double pixelHeight, double windowWidth)
{
    if (pixelWidth == 0 || pixelHeight == 0)
        return 0;
    return -std::nearbyint(pixelHeight * windowWidth / pixelWidth * 0.25);
}

void BackgroundBehavior::Attach(QQuickItem* image)
{
    // Attaching again must first drop the old image's connections, or they would still call in
    // here.
    Detach();
    if (!image)
        return;
    // Zero counts as unset, so a duration chosen earlier survives.
    if (_duration == 0)
        SetDuration(1.5);
    _image = image;
    image->setOpacity(0);
    if (auto* window = image->window())
        _connections << connect(window, &QQuickWindow::widthChanged, this, &BackgroundBehavior::CalculatePadding);
    // The signal is looked up by its signature at run time, so an item without it is accepted and
    // simply gets no status connection.
    const int statusSignal = image->metaObject()->indexOfSignal("statusChanged(QQuickImageBase::Status)");
    if (statusSignal >= 0)
        _connections << connect(image, image->metaObject()->method(statusSignal), this,
                                metaObject()->method(metaObject()->indexOfSlot("OnImageStatusChanged()")));
    // An image that has already loaded may not change its status again, so it is opened here.
    if (image->property("status").toInt() == ImageReady)
        AssociatedObject_ImageOpened();
}

void BackgroundBehavior::OnImageStatusChanged()
{
    if (_image && _image->property("status").toInt() == ImageReady)
        AssociatedObject_ImageOpened();
}

void BackgroundBehavior::Detach()
{
    for (const auto& connection : std::as_const(_connections))
        disconnect(connection);
    _connections.clear();
    _image = nullptr;
}

void BackgroundBehavior::CalculatePadding()
{
    if (!_image)
        return;
    const QSize pixels = _image->property("sourceSize").toSize();
    const double width = _image->window() ? _image->window()->width() : _image->width();
    const double offset = CalculateOffset(pixels.width(), pixels.height(), width);
    // Without a known size the previous offset and position stay.
    if (pixels.width() == 0 || pixels.height() == 0)
        return;
    _offset = offset;
    _image->setY(offset);
    Q_EMIT OffsetChanged();
}

void BackgroundBehavior::AssociatedObject_ImageOpened()
{
    CalculatePadding();
    if (!_image)
        return;
    // The image owns the animation, so it cannot outlive its target; 1.5 seconds become 1500
    // milliseconds.
    auto* fade = new QPropertyAnimation(_image, "opacity", _image);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(int(_duration * 1000));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Quillbeck::Vellix::App::Common
