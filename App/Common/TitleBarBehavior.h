#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Common {

// Makes an element the window's title bar. The system keeps its own frame on Linux; while
// chromeless the page's own title-bar row is drawn at the top of the content.
class TitleBarBehavior : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main page")
    Q_PROPERTY(bool IsChromeless READ IsChromeless WRITE SetIsChromeless NOTIFY IsChromelessChanged)
public:
    explicit TitleBarBehavior(QObject* parent = nullptr);

    // Fails with ArgumentException unless the object is a visual item.
    Q_INVOKABLE void Attach(QObject* associatedObject);
    QQuickItem* AssociatedObject() const;

    bool IsChromeless() const { return _isChromeless; }
    void SetIsChromeless(bool value);

Q_SIGNALS:
    void IsChromelessChanged();

private:
    QPointer<QObject> _associatedObject;
    bool _isChromeless = false;
};

// Places a background image a quarter of its scaled height upwards and fades it in.
class BackgroundBehavior : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double Duration READ Duration WRITE SetDuration NOTIFY DurationChanged)
    Q_PROPERTY(double Offset READ Offset NOTIFY OffsetChanged)
public:
    explicit BackgroundBehavior(QObject* parent = nullptr);

    double Duration() const { return _duration; }
    void SetDuration(double seconds);
    double Offset() const { return _offset; }

    // The image item (an Image with sourceSize); its window's width drives the offset.
    Q_INVOKABLE void Attach(QQuickItem* image);
    Q_INVOKABLE void Detach();
    Q_INVOKABLE void CalculatePadding();

    // -round(PH * windowWidth / PW * 0.25), ties to even; 0 without a usable image.
    static double CalculateOffset(double pixelWidth, double pixelHeight, double windowWidth);

Q_SIGNALS:
    void DurationChanged();
    void OffsetChanged();

private Q_SLOTS:
    void OnImageStatusChanged();

private:
    static constexpr int ImageReady = 1;
    void AssociatedObject_ImageOpened();

    QPointer<QQuickItem> _image;
    QList<QMetaObject::Connection> _connections;
    double _duration = 0;
    double _offset = 0;
};

} // namespace Quillbeck::Vellix::App::Common
