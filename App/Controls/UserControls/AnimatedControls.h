#pragma once
#include <QList>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// A frame animation that scrolls an image strip: frame n shows the strip moved left by n
// widths of the control, each frame for its own delay ("Waits", milliseconds, comma
// separated). One frame loop at a time: a loop started again overtakes the running one.
class AnimatedImage : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AnimatedImageCode)
    Q_PROPERTY(bool Loop MEMBER Loop NOTIFY LoopChanged)
    Q_PROPERTY(bool loop MEMBER Loop NOTIFY LoopChanged)
    Q_PROPERTY(QString Waits MEMBER Waits NOTIFY WaitsChanged)
    Q_PROPERTY(QString waits MEMBER Waits NOTIFY WaitsChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(bool isPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(QUrl Source MEMBER Source NOTIFY SourceChanged)
    Q_PROPERTY(QUrl source MEMBER Source NOTIFY SourceChanged)
    Q_PROPERTY(double Translation READ Translation NOTIFY TranslationChanged)
public:
    static constexpr double StripWidth = 2106;

    explicit AnimatedImage(QQuickItem* parent = nullptr);

    bool Loop = false;
    QString Waits;
    QUrl Source;

    bool IsPlaying() const { return _isPlaying; }
    void SetIsPlaying(bool value);
    double Translation() const { return _translation; }
    int FrameIndex() const { return _index; }
    bool IsLooping() const { return _running; }

    Q_INVOKABLE void Play();
    Q_INVOKABLE void Stop();
    void OnIsPlayingChanged(bool oldValue, bool newValue);
    Q_INVOKABLE void AnimatedImage_Loaded();
    Q_INVOKABLE void AnimatedImage_ImageOpened();

Q_SIGNALS:
    void LoopChanged();
    void WaitsChanged();
    void IsPlayingChanged();
    void SourceChanged();
    void TranslationChanged();

protected:
    void componentComplete() override;

private:
    void Restart();
    void ShowFrame(quint64 generation);
    void SetTranslation(double value);

    QList<int> _waits;
    double _imgWidth = StripWidth;
    bool _stop = false;
    bool _isPlaying = true;
    double _translation = 0;
    int _index = 0;
    bool _running = false;
    // Each Play starts a new generation; a step of an older one ends its loop.
    quint64 _generation = 0;
};

// The animated downloads button of the shell: the arrow drops while downloads run; when they
// end the running drop finishes before the arrow rests.
class DownloadsIcon : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DownloadsIconCode)
    Q_PROPERTY(bool Active READ Active WRITE SetActive NOTIFY ActiveChanged)
    Q_PROPERTY(bool active READ Active WRITE SetActive NOTIFY ActiveChanged)
    Q_PROPERTY(bool Animating READ Animating NOTIFY AnimatingChanged)
public:
    explicit DownloadsIcon(QQuickItem* parent = nullptr);
    bool Active() const { return _active; }
    void SetActive(bool value);
    bool Animating() const { return _animating; }
    bool RepeatsForever() const { return _repeatForever; }

    void OnActiveChanged(bool oldActive, bool newActive);
    // The layout's "DownloadAnimation" finished one drop.
    Q_INVOKABLE void CycleFinished();

Q_SIGNALS:
    void ActiveChanged();
    void AnimatingChanged();
    // The layout begins one drop of the arrow.
    void beginCycle();

private:
    void _anim_Completed();
    void SetAnimating(bool value);

    bool _active = false;
    bool _animating = false;
    bool _repeatForever = false;
};

// An app-bar button with a vector icon and its label (beside it when wide, hidden when narrow).
class CustomAppBarButton : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CustomAppBarButtonCode)
    Q_PROPERTY(QString Label MEMBER Label NOTIFY LabelChanged)
    Q_PROPERTY(QString label MEMBER Label NOTIFY LabelChanged)
    // Path data of the icon (IconPaths).
    Q_PROPERTY(QString Icon MEMBER Icon NOTIFY IconChanged)
    Q_PROPERTY(QString icon MEMBER Icon NOTIFY IconChanged)
public:
    using QQuickItem::QQuickItem;
    QString Label;
    QString Icon;

Q_SIGNALS:
    void LabelChanged();
    void IconChanged();
    void clicked();
};

} // namespace Quillbeck::Vellix::App::Controls
