#pragma once
#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// The download mark of a remote book: a cloud that breathes while the download waits, the
// percentage while it runs, nothing once it is done, a red cloud and mark on failure.
// CloudDownload.qml draws it; this half decides what each named part shows.
class CloudDownload : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CloudDownloadCode)
    Q_PROPERTY(double Progress READ Progress WRITE SetProgress NOTIFY ProgressChanged)
    Q_PROPERTY(bool Error READ Error WRITE SetError NOTIFY ErrorChanged)
    Q_PROPERTY(double CloudHeight MEMBER CloudHeight NOTIFY AppearanceChanged)
    Q_PROPERTY(double CloudWidth MEMBER CloudWidth NOTIFY AppearanceChanged)
    Q_PROPERTY(double CloudStrokeThickness MEMBER CloudStrokeThickness NOTIFY AppearanceChanged)
    Q_PROPERTY(double ProgressFontSize MEMBER ProgressFontSize NOTIFY AppearanceChanged)
    Q_PROPERTY(double ErrorFontSize MEMBER ErrorFontSize NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor CloudFill MEMBER CloudFill NOTIFY AppearanceChanged)
    // QML cannot bind a name that starts with a capital (it reads as an attached type):
    // layouts set the same properties under these names.
    Q_PROPERTY(double progress READ Progress WRITE SetProgress NOTIFY ProgressChanged)
    Q_PROPERTY(bool error READ Error WRITE SetError NOTIFY ErrorChanged)
    Q_PROPERTY(double cloudHeight MEMBER CloudHeight NOTIFY AppearanceChanged)
    Q_PROPERTY(double cloudWidth MEMBER CloudWidth NOTIFY AppearanceChanged)
    Q_PROPERTY(double cloudStrokeThickness MEMBER CloudStrokeThickness NOTIFY AppearanceChanged)
    Q_PROPERTY(double progressFontSize MEMBER ProgressFontSize NOTIFY AppearanceChanged)
    Q_PROPERTY(double errorFontSize MEMBER ErrorFontSize NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor cloudFill MEMBER CloudFill NOTIFY AppearanceChanged)
    // What the named parts show.
    Q_PROPERTY(bool CloudVisible READ CloudVisible NOTIFY DisplayChanged)
    Q_PROPERTY(bool CloudStrokeIsError READ CloudStrokeIsError NOTIFY DisplayChanged)
    Q_PROPERTY(bool ProgressTextVisible READ ProgressTextVisible NOTIFY DisplayChanged)
    Q_PROPERTY(QString ProgressTextValue READ ProgressTextValue NOTIFY DisplayChanged)
    Q_PROPERTY(bool ProgressErrorVisible READ ProgressErrorVisible NOTIFY DisplayChanged)
    Q_PROPERTY(bool Breathing READ Breathing NOTIFY DisplayChanged)
public:
    explicit CloudDownload(QQuickItem* parent = nullptr);

    double Progress() const { return _progress; }
    void SetProgress(double value);
    bool Error() const { return _error; }
    void SetError(bool value);

    double CloudHeight = 0;
    double CloudWidth = 0;
    double CloudStrokeThickness = 0;
    double ProgressFontSize = 0;
    double ErrorFontSize = 0;
    QColor CloudFill;

    bool CloudVisible() const { return _cloudVisible; }
    bool CloudStrokeIsError() const { return _strokeIsError; }
    bool ProgressTextVisible() const { return _textVisible; }
    QString ProgressTextValue() const { return _text; }
    bool ProgressErrorVisible() const { return _errorVisible; }
    bool Breathing() const { return _breathing; }

    void OnProgressChanged(double oldProgress, double newProgress);
    void OnErrorChanged(bool oldError, bool newError);
    void CloudDownload_IsEnabledChanged();

Q_SIGNALS:
    void ProgressChanged();
    void ErrorChanged();
    void AppearanceChanged();
    void DisplayChanged();

protected:
    void componentComplete() override;

private:
    void ApplyProgress(double value);

    double _progress = 0;
    bool _error = false;
    bool _loaded = false;
    bool _cloudVisible = true;
    bool _strokeIsError = false;
    bool _textVisible = false;
    QString _text = QStringLiteral("0");
    bool _errorVisible = false;
    bool _breathing = false;
};

// A breathing mark while a book is copied to the device; collapsed otherwise.
class LocalDownload : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LocalDownloadCode)
    Q_PROPERTY(bool Active READ Active WRITE SetActive NOTIFY ActiveChanged)
    Q_PROPERTY(bool active READ Active WRITE SetActive NOTIFY ActiveChanged)
    Q_PROPERTY(bool Breathing READ Breathing NOTIFY ActiveChanged)
public:
    explicit LocalDownload(QQuickItem* parent = nullptr);
    bool Active() const { return _active; }
    void SetActive(bool value);
    bool Breathing() const { return _active; }
    void OnActiveChanged(bool oldActive, bool newActive);

Q_SIGNALS:
    void ActiveChanged();

private:
    bool _active = false;
};

} // namespace Quillbeck::Vellix::App::Controls
