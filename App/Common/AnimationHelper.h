#pragma once
#include <QObject>
#include <qcoro/qcorotask.h>

class QAbstractAnimation;

namespace Quillbeck::Vellix::App::Common {

// Animations that can be awaited: begins the animation and completes when it has finished
// (or at once when it cannot run). Works for QAbstractAnimation and for QML animations,
// which both have start() and a finished() signal.
class AnimationHelper
{
public:
    static QCoro::Task<void> BeginAsync(QAbstractAnimation* animation);
    static QCoro::Task<void> BeginAsync(QObject* qmlAnimation);
};

// Height of a rich-text view grown to its content, capped so that long notes scroll.
class WebViewExtensions
{
public:
    static constexpr int MaxHeight = 400;
    static double ResizeToContent(double contentHeight, double currentHeight);
};

} // namespace Quillbeck::Vellix::App::Common
