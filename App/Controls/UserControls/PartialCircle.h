/*
 * Declares two QML items that supply numbers to a layout and draw nothing themselves. The arc
 * stores radius, percentage and stroke, and derives its points, size and angle on read. The gauge
 * stores a percentage and an active flag, and describes a fade through four fields that are to be
 * read when fadeRequested arrives. Update and UpdateForceShow are the entry points that change
 * both the gauge's percentage and its active state.
 */
#pragma once
#include <QColor>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// A circular progress arc: it starts at the left middle of a square of side 2 x Radius and
// runs clockwise on screen (0 % left, 25 % top, 50 % right, 75 % bottom). Its own layout
// (PartialCircle.qml) binds to the geometry below; every change is also announced through
// PropertyChanged(name).
class PartialCircle : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PartialCircleCode)
    Q_PROPERTY(double Radius READ Radius WRITE SetRadius NOTIFY RadiusChanged)
    Q_PROPERTY(double Percentage READ Percentage WRITE SetPercentage NOTIFY PercentageChanged)
    Q_PROPERTY(QColor StrokeColor READ StrokeColor WRITE SetStrokeColor NOTIFY StrokeColorChanged)
    Q_PROPERTY(double StrokeThickness READ StrokeThickness WRITE SetStrokeThickness NOTIFY StrokeThicknessChanged)
    // The same, under names a layout can bind.
    Q_PROPERTY(double radius READ Radius WRITE SetRadius NOTIFY RadiusChanged)
    Q_PROPERTY(double percentage READ Percentage WRITE SetPercentage NOTIFY PercentageChanged)
    Q_PROPERTY(QColor strokeColor READ StrokeColor WRITE SetStrokeColor NOTIFY StrokeColorChanged)
    Q_PROPERTY(double strokeThickness READ StrokeThickness WRITE SetStrokeThickness NOTIFY StrokeThicknessChanged)
    Q_PROPERTY(QPointF StartPoint READ StartPoint NOTIFY StartPointChanged)
    Q_PROPERTY(QPointF EndPoint READ EndPoint NOTIFY EndPointChanged)
    Q_PROPERTY(QPointF Center READ Center NOTIFY CenterChanged)
    Q_PROPERTY(QSizeF Size READ Size NOTIFY SizeChanged)
    Q_PROPERTY(double Angle READ Angle NOTIFY AngleChanged)
    Q_PROPERTY(bool IsLarge READ IsLarge NOTIFY IsLargeChanged)
public:
    // Gives a sweep of 359.9964 degrees. At a full 360 the start and end points would coincide,
    // and an arc defined by its two end points would have no extent.
    static constexpr double MaxPercentage = 99.999;

    explicit PartialCircle(QQuickItem* parent = nullptr);

    double Radius() const { return _radius; }
    void SetRadius(double value);
    double Percentage() const { return _percentage; }
    void SetPercentage(double value);
    QColor StrokeColor() const { return _strokeColor; }
    void SetStrokeColor(const QColor& value);
    double StrokeThickness() const { return _strokeThickness; }
    void SetStrokeThickness(double value);

    // The same point that EndPoint gives at 0 %: with radius 50 both are (0, 50).
    QPointF StartPoint() const { return {0, _radius}; }
    QPointF Center() const { return {_radius, _radius}; }
    // These are the arc's horizontal and vertical radii, not its bounding box, which is twice as
    // wide and high.
    QSizeF Size() const { return {_radius, _radius}; }
    // The sweep in degrees measured from the start point, so 25 % is 90. EndPoint works out its
    // own angle, shifted by 180.
    double Angle() const { return _percentage / 100.0 * 360.0; }
    // Two arcs of the same radius and direction rule can join the same end points; this picks the
    // one over 180 degrees. At exactly 50 % both are half circles, so false is fine.
    bool IsLarge() const { return _percentage > 50; }
    // Depends on both radius and percentage, so both setters have to emit EndPointChanged.
    QPointF EndPoint() const;

    // Angle 0 lies to the right of the center, and angles grow clockwise because y points down on
    // screen.
    static QPointF CalculateCircleCoordinates(QPointF center, double radius, double angleDegrees);

Q_SIGNALS:
    // Sent right after the property's own signal, with the capitalized property name.
    void PropertyChanged(const QString& propertyName);
    void RadiusChanged();
    void PercentageChanged();
    void StrokeColorChanged();
    void StrokeThicknessChanged();
    void StartPointChanged();
    void EndPointChanged();
    void CenterChanged();
    void SizeChanged();
    void AngleChanged();
    void IsLargeChanged();

protected:
    void OnPropertyChanged(const char* propertyName);

private:
    double _radius = 0;
    // SetPercentage keeps this at or below MaxPercentage, so setting 100 reads back as 99.999.
    double _percentage = 0;
    QColor _strokeColor;
    double _strokeThickness = 0;
};

// The reading page's progress ring: it fades in while progress is shown and fades out a
// while after the last update.
class ProgressGauge : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ProgressGaugeCode)
    Q_PROPERTY(bool IsActive READ IsActive WRITE SetIsActive NOTIFY IsActiveChanged)
    Q_PROPERTY(double HideDelay MEMBER HideDelay NOTIFY HideDelayChanged)
    Q_PROPERTY(double hideDelay MEMBER HideDelay NOTIFY HideDelayChanged)
    Q_PROPERTY(double Percentage READ Percentage NOTIFY PercentageChanged)
    // The fade QML runs: its start opacity, target and delay (seconds).
    Q_PROPERTY(double FadeFrom READ FadeFrom NOTIFY fadeRequested)
    Q_PROPERTY(double FadeTo READ FadeTo NOTIFY fadeRequested)
    Q_PROPERTY(int FadeDurationMs READ FadeDurationMs NOTIFY fadeRequested)
    Q_PROPERTY(int FadeDelayMs READ FadeDelayMs NOTIFY fadeRequested)
    Q_PROPERTY(double WrapperOpacity READ WrapperOpacity WRITE SetWrapperOpacity NOTIFY WrapperOpacityChanged)
public:
    explicit ProgressGauge(QQuickItem* parent = nullptr);

    bool IsActive() const { return _isActive; }
    // Setting the current value again returns early, so repeated calls neither restart a fade nor
    // extend its delay.
    void SetIsActive(bool value);
    // Takes a fraction: 0.25 is stored as 25.
    Q_INVOKABLE void Update(double percent, bool show);
    // Jumps to full opacity, then requests the delayed fade-out, so IsActive is false again when
    // the call returns.
    Q_INVOKABLE void UpdateForceShow(double percent);

    // Read when a fade-out is requested; changing it later does not alter a delay already handed
    // out.
    double HideDelay = 0;
    double Percentage() const { return _percentage; }
    double FadeFrom() const { return _fadeFrom; }
    double FadeTo() const { return _fadeTo; }
    int FadeDurationMs() const { return _fadeDurationMs; }
    int FadeDelayMs() const { return _fadeDelayMs; }
    double WrapperOpacity() const { return _wrapperOpacity; }
    // Changes the opacity without requesting a fade. The value set here is where the next fade
    // starts.
    void SetWrapperOpacity(double value);
    int FadesStarted() const { return _fadesStarted; }

Q_SIGNALS:
    void IsActiveChanged();
    void HideDelayChanged();
    void PercentageChanged();
    // A fade from FadeFrom to FadeTo after FadeDelayMs over FadeDurationMs begins.
    void fadeRequested();
    void WrapperOpacityChanged();

private:
    // Private, so the layout can read Percentage but not write it.
    void SetPercentage(double value);

    bool _isActive = false;
    double _percentage = 0;
    // The four fade fields are filled before fadeRequested. A handler of IsActiveChanged runs
    // earlier and still sees the previous fade.
    double _fadeFrom = 0;
    double _fadeTo = 0;
    int _fadeDurationMs = 0;
    int _fadeDelayMs = 0;
    double _wrapperOpacity = 0;
    int _fadesStarted = 0;
};

} // namespace Quillbeck::Vellix::App::Controls
