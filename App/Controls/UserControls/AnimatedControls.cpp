/*
 * Moves a picture strip sideways frame by frame, and keeps a repeating icon animation going until
 * its current cycle ends. AnimatedImage derives each frame's offset from its index and the
 * control's width, then waits on a single-shot timer for the next. DownloadsIcon has no timer: it
 * emits beginCycle and relies on CycleFinished being called back to repeat or come to rest.
 */
#include "Controls/UserControls/AnimatedControls.h"

#include <QPointer>
#include <QTimer>

namespace Quillbeck::Vellix::App::Controls {

AnimatedImage::AnimatedImage(QQuickItem* parent) : QQuickItem(parent)
{
    setClip(true);
}

void AnimatedImage::componentComplete()
{
    QQuickItem::componentComplete();
    AnimatedImage_Loaded();
}

void AnimatedImage::SetIsPlaying(bool value)
{
    const bool old = _isPlaying;
    _isPlaying = value;
    if (old != value) {
        Q_EMIT IsPlayingChanged();
        OnIsPlayingChanged(old, value);
    }
}

void AnimatedImage::OnIsPlayingChanged(bool, bool newValue)
{
    if (newValue)
        Play();
    else
        Stop();
}

void AnimatedImage::AnimatedImage_Loaded()
{
    _waits.clear();
    // Position in the list is the frame index. Empty parts are dropped, so "100,,50" gives two
    // waits, and text that is no number becomes 0.
    for (const auto& part : Waits.split(QLatin1Char(','), Qt::SkipEmptyParts))
        _waits.append(part.trimmed().toInt());
    Restart();
}

void AnimatedImage::AnimatedImage_ImageOpened()
{
    Restart();
}

void AnimatedImage::Restart()
{
    _imgWidth = StripWidth;
    SetTranslation(0);
    if (_isPlaying)
        Play();
}

void AnimatedImage::Play()
{
    _stop = false;
    _index = 0;
    _running = true;
    // A new generation orphans any timer still pending from an earlier run, so two frame chains
    // never advance _index together.
    ShowFrame(++_generation);
}

void AnimatedImage::Stop()
{
    _stop = true;
    _running = false;
    ++_generation;
}

void AnimatedImage::SetTranslation(double value)
{
    if (_translation == value)
        return;
    _translation = value;
    Q_EMIT TranslationChanged();
}

void AnimatedImage::ShowFrame(quint64 generation)
{
    if (_stop || generation != _generation) {
        if (generation == _generation)
            _running = false;
        return;
    }
    double translation = -_index * width();
    // Past the strip's end the index wraps: with a 300 wide strip and a width of 100, index 3
    // gives -300 and returns to frame 0.
    if (translation <= -_imgWidth) {
        translation = 0;
        _index = 0;
    }
    SetTranslation(translation);
    // A frame without a wait stays shown and ends the run.
    if (_index >= _waits.size()) {
        _running = false;
        return;
    }
    const int wait = _waits.at(_index);
    ++_index;
    QPointer<AnimatedImage> self(this);
    QTimer::singleShot(std::max(0, wait), this, [self, generation] {
        if (!self || generation != self->_generation)
            return;
        if (!self->Loop || self->_stop) {
            self->_running = false;
            return;
        }
        self->ShowFrame(generation);
    });
}

DownloadsIcon::DownloadsIcon(QQuickItem* parent) : QQuickItem(parent) {}

void DownloadsIcon::SetActive(bool value)
{
    const bool old = _active;
    _active = value;
    if (old != value)
        Q_EMIT ActiveChanged();
    OnActiveChanged(old, value);
}

void DownloadsIcon::SetAnimating(bool value)
{
    if (_animating == value)
        return;
    _animating = value;
    Q_EMIT AnimatingChanged();
}

void DownloadsIcon::OnActiveChanged(bool oldActive, bool newActive)
{
    if (oldActive == newActive)
        return;
    if (newActive) {
        _repeatForever = true;
        // Reactivated during the last cycle, the icon is still animating; setting _repeatForever
        // is enough, and a second beginCycle would overlap the running one.
        if (!_animating) {
            SetAnimating(true);
            Q_EMIT beginCycle();
        }
    } else {
        // The running drop finishes, then the arrow rests.
        _repeatForever = false;
    }
}

void DownloadsIcon::CycleFinished()
{
    if (_repeatForever) {
        Q_EMIT beginCycle();
        return;
    }
    _anim_Completed();
}

void DownloadsIcon::_anim_Completed()
{
    SetAnimating(false);
}

} // namespace Quillbeck::Vellix::App::Controls
