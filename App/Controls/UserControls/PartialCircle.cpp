/*
 * Computes the geometry of a circular arc and keeps the state of a ring that fades in and out. The
 * arc's setters store a value and then announce the properties derived from it, which are worked
 * out again on each read. The gauge does no animating itself: it fills in the fade fields and
 * emits fadeRequested for the layout to act on.
 */
#include "Controls/UserControls/PartialCircle.h"

#include <cmath>

namespace Quillbeck::Vellix::App::Controls {

PartialCircle::PartialCircle(QQuickItem* parent) : QQuickItem(parent) {}

void PartialCircle::OnPropertyChanged(const char* propertyName)
{
    Q_EMIT PropertyChanged(QString::fromLatin1(propertyName));
}

// Start, center, size and end are all computed from the radius, so a binding to one of them would
// go stale if its signal were left out. Angle and IsLarge depend on the percentage alone.
void PartialCircle::SetRadius(double value)
{
    _radius = value;
    Q_EMIT RadiusChanged();
    OnPropertyChanged("Radius");
    Q_EMIT StartPointChanged();
    OnPropertyChanged("StartPoint");
    Q_EMIT CenterChanged();
    OnPropertyChanged("Center");
    Q_EMIT SizeChanged();
    OnPropertyChanged("Size");
    Q_EMIT EndPointChanged();
    OnPropertyChanged("EndPoint");
}

void PartialCircle::SetPercentage(double value)
{
    // A full circle cannot be drawn as one arc: it stops just short.
    _percentage = std::min(value, MaxPercentage);
    Q_EMIT PercentageChanged();
    OnPropertyChanged("Percentage");
    Q_EMIT AngleChanged();
    OnPropertyChanged("Angle");
    Q_EMIT IsLargeChanged();
    OnPropertyChanged("IsLarge");
    Q_EMIT EndPointChanged();
    OnPropertyChanged("EndPoint");
}

void PartialCircle::SetStrokeColor(const QColor& value)
{
    _strokeColor = value;
    Q_EMIT StrokeColorChanged();
    OnPropertyChanged("StrokeColor");
}

void PartialCircle::SetStrokeThickness(double value)
{
    _strokeThickness = value;
    Q_EMIT StrokeThicknessChanged();
    OnPropertyChanged("StrokeThickness");
}

QPointF PartialCircle::EndPoint() const
{
    // Subtracting 180 degrees puts 0 % at the left. With radius 50, 25 % gives 90 - 180 = -90
    // degrees, which is the point (50, 0), the top.
    return CalculateCircleCoordinates(Center(), _radius, _percentage / 100.0 * 360.0 - 180.0);
}

QPointF PartialCircle::CalculateCircleCoordinates(QPointF center, double radius, double angleDegrees)
{
    const double a = angleDegrees * M_PI / 180.0;
    return {center.x() + radius * std::cos(a), center.y() + radius * std::sin(a)};
}

ProgressGauge::ProgressGauge(QQuickItem* parent) : QQuickItem(parent) {}

void ProgressGauge::SetWrapperOpacity(double value)
{
    if (_wrapperOpacity == value)
        return;
    _wrapperOpacity = value;
    Q_EMIT WrapperOpacityChanged();
}

void ProgressGauge::SetPercentage(double value)
{
    _percentage = value;
    Q_EMIT PercentageChanged();
}

void ProgressGauge::SetIsActive(bool value)
{
    if (_isActive == value)
        return;
    _isActive = value;
    Q_EMIT IsActiveChanged();
    // Starting from the current opacity avoids a jump when the direction changes during a fade.
    _fadeFrom = _wrapperOpacity;
    if (value) {
        _fadeTo = 1;
        _fadeDurationMs = 200;
        _fadeDelayMs = 0;
    } else {
        _fadeTo = 0;
        _fadeDurationMs = 500;
        // HideDelay is in seconds: 1.5 becomes 1500 ms.
        _fadeDelayMs = int(std::lround(HideDelay * 1000));
    }
    ++_fadesStarted;
    Q_EMIT fadeRequested();
}

void ProgressGauge::Update(double percent, bool show)
{
    SetIsActive(show);
    SetPercentage(percent * 100);
}

void ProgressGauge::UpdateForceShow(double percent)
{
    SetWrapperOpacity(1);
    if (!_isActive) {
        // Set directly, because SetIsActive(true) would request a fade-in. The flag must be true
        // here or the SetIsActive(false) below would return early and no fade-out would start.
        _isActive = true;
        Q_EMIT IsActiveChanged();
    }
    SetPercentage(percent * 100);
    SetIsActive(false);
}

} // namespace Quillbeck::Vellix::App::Controls
