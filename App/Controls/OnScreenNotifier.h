#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPropertyAnimation;
class QSequentialAnimationGroup;

namespace Quillbeck::Vellix::App::Controls {

// The main page's transient banner. A newer message replaces the older one and takes over
// its timing; the banner fades in over 200 ms and out over 500 ms from wherever it is.
class OnScreenNotifier : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OnScreenNotifierCode)
    QML_UNCREATABLE("Owned by the main page")
    Q_PROPERTY(QString Text READ Text NOTIFY TextChanged)
    Q_PROPERTY(double NotifierOpacity READ NotifierOpacity WRITE SetNotifierOpacity NOTIFY NotifierOpacityChanged)
    Q_PROPERTY(bool IsActive READ IsActive NOTIFY IsActiveChanged)
    Q_PROPERTY(int HideDelay READ HideDelay WRITE SetHideDelay NOTIFY HideDelayChanged)
public:
    static constexpr double _MaxOpacity = 0.9;
    static constexpr int ShowMilliseconds = 200;
    static constexpr int HideMilliseconds = 500;

    explicit OnScreenNotifier(QObject* parent = nullptr);

    Q_INVOKABLE void Display(const QString& text, int milliseconds);
    Q_INVOKABLE void Hide();

    QString Text() const { return _text; }
    double NotifierOpacity() const { return _opacity; }
    void SetNotifierOpacity(double value);
    bool IsActive() const { return _isActive; }
    int HideDelay() const { return _hideDelay; }
    void SetHideDelay(int milliseconds);

Q_SIGNALS:
    void TextChanged();
    void NotifierOpacityChanged();
    void IsActiveChanged();
    void HideDelayChanged();

private:
    void Hide(quint64 openedAt);
    void SetIsActive(bool value);
    QPropertyAnimation* ShowStoryboard();
    QSequentialAnimationGroup* HideStoryboard();

    QPropertyAnimation* _showStoryboard = nullptr;
    QSequentialAnimationGroup* _hideStoryboard = nullptr;
    QPropertyAnimation* _hideFade = nullptr;
    int _hideDelay = 0;
    bool _isActive = false;
    // Stamp of the latest Display: a counter, so two messages within one clock tick differ.
    quint64 _openedAt = 0;
    QString _text;
    double _opacity = 0;
};

} // namespace Quillbeck::Vellix::App::Controls
