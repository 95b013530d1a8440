/*
 * Shows a message, waits, then fades it out, with one animation for each direction working on the
 * same opacity property. Display starts a timer carrying a stamp, and only the timer with the
 * latest stamp may hide the banner. SetIsActive is the switch that starts one animation and stops
 * the other.
 */
#include "Controls/OnScreenNotifier.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace Quillbeck::Vellix::App::Controls {

using Framework::Utils::ThreadHelper;

OnScreenNotifier::OnScreenNotifier(QObject* parent) : QObject(parent) {}

void OnScreenNotifier::Display(const QString& text, int milliseconds)
{
    if (text.isEmpty())
        return;
    // With A shown at 0 ms and B at 1000 ms, both for 3000, A's timer finds stamp 1 against 2 and
    // does nothing; B's hides at 4000.
    const quint64 stamp = ++_openedAt;
    SetHideDelay(milliseconds);
    SetIsActive(true);
    if (_text != text) {
        _text = text;
        Q_EMIT TextChanged();
    }
    // The timer may fire after the notifier is destroyed; the QPointer is null by then.
    QPointer<OnScreenNotifier> self(this);
    ThreadHelper::FireAndForget(ThreadHelper::ExecuteAfter(
                                    std::max(0, milliseconds),
                                    [self, stamp] {
                                        if (self)
                                            self->Hide(stamp);
                                    },
                                    true),
                                "notifier hide");
}

void OnScreenNotifier::Hide()
{
    // Must come before SetIsActive, which copies the delay into the pause: the timer has already
    // done the waiting.
    SetHideDelay(0);
    SetIsActive(false);
}

void OnScreenNotifier::Hide(quint64 openedAt)
{
    if (openedAt != _openedAt)
        return;
    Hide();
}

void OnScreenNotifier::SetNotifierOpacity(double value)
{
    // qFuzzyCompare is relative and unreliable near 0, hence the shift by 1.
    if (qFuzzyCompare(_opacity + 1, value + 1))
        return;
    _opacity = value;
    Q_EMIT NotifierOpacityChanged();
}

void OnScreenNotifier::SetHideDelay(int milliseconds)
{
    if (_hideDelay == milliseconds)
        return;
    _hideDelay = milliseconds;
    Q_EMIT HideDelayChanged();
}

void OnScreenNotifier::SetIsActive(bool value)
{
    // A message replacing a visible one stops here, so the fade-in does not restart.
    if (value == _isActive)
        return;
    _isActive = value;
    Q_EMIT IsActiveChanged();
    if (value) {
        HideStoryboard()->stop();
        auto* show = ShowStoryboard();
        show->stop();
        show->setStartValue(_opacity);
        show->start();
    } else {
        ShowStoryboard()->stop();
        auto* hide = HideStoryboard();
        hide->stop();
        static_cast<QPauseAnimation*>(hide->animationAt(0))->setDuration(std::max(0, _hideDelay));
        // _hideFade is set only once HideStoryboard() has run, as it has above.
        _hideFade->setStartValue(_opacity);
        hide->start();
    }
}

QPropertyAnimation* OnScreenNotifier::ShowStoryboard()
{
    if (!_showStoryboard) {
        // Animates by property name, so each step goes through SetNotifierOpacity.
        _showStoryboard = new QPropertyAnimation(this, "NotifierOpacity", this);
        _showStoryboard->setEndValue(_MaxOpacity);
        _showStoryboard->setDuration(ShowMilliseconds);
    }
    return _showStoryboard;
}

QSequentialAnimationGroup* OnScreenNotifier::HideStoryboard()
{
    if (!_hideStoryboard) {
        _hideStoryboard = new QSequentialAnimationGroup(this);
        // The pause must stay first, since SetIsActive casts animation 0 to QPauseAnimation.
        _hideStoryboard->addAnimation(new QPauseAnimation(0, _hideStoryboard));
        _hideFade = new QPropertyAnimation(this, "NotifierOpacity", _hideStoryboard);
        _hideFade->setEndValue(0.0);
        _hideFade->setDuration(HideMilliseconds);
        _hideStoryboard->addAnimation(_hideFade);
    }
    return _hideStoryboard;
}

} // namespace Quillbeck::Vellix::App::Controls
