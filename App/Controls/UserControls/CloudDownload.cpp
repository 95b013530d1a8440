/*
 * Turns a download's progress number and error flag into the display flags that the layout reads.
 * ApplyProgress and OnErrorChanged write the same flags, so whichever ran last decides what shows.
 * Until componentComplete has run, the property setters store and announce their values without
 * touching those flags; it then replays them. The second item is a plain mark whose visibility
 * follows its Active flag.
 */
#include "Controls/UserControls/CloudDownload.h"

namespace Quillbeck::Vellix::App::Controls {

CloudDownload::CloudDownload(QQuickItem* parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::enabledChanged, this, &CloudDownload::CloudDownload_IsEnabledChanged);
}

void CloudDownload::componentComplete()
{
    QQuickItem::componentComplete();
    _loaded = true;
    // A mark made while a download already runs shows that state at once.
    ApplyProgress(_progress);
    // The error is replayed after the progress because ApplyProgress clears _errorVisible. Passing
    // false as the old value gets the call past the equality check.
    if (_error)
        OnErrorChanged(false, true);
}

void CloudDownload::SetProgress(double value)
{
    const double old = _progress;
    if (old == value)
        return;
    _progress = value;
    Q_EMIT ProgressChanged();
    OnProgressChanged(old, value);
}

void CloudDownload::SetError(bool value)
{
    const bool old = _error;
    _error = value;
    if (old != value)
        Q_EMIT ErrorChanged();
    OnErrorChanged(old, value);
}

void CloudDownload::OnProgressChanged(double, double newProgress)
{
    if (_loaded)
        ApplyProgress(newProgress);
}

void CloudDownload::ApplyProgress(double value)
{
    // 0, -1 and 100 are exact markers for idle, waiting and done. Any other value shows as text.
    if (value == 0) {
        _cloudVisible = true;
        _textVisible = false;
        _errorVisible = false;
        _breathing = false;
    } else if (value == -1) {
        _cloudVisible = true;
        _strokeIsError = false;
        _textVisible = false;
        _errorVisible = false;
        _breathing = true;
    } else if (value == 100) {
        _cloudVisible = false;
        _textVisible = false;
        _errorVisible = false;
    } else {
        _cloudVisible = false;
        _textVisible = true;
        _errorVisible = false;
        _breathing = false;
    }
    // The default format keeps six significant digits: 42.5 reads "42.5", 33.3333333 reads
    // "33.3333".
    _text = QString::number(value);
    Q_EMIT DisplayChanged();
}

void CloudDownload::OnErrorChanged(bool oldError, bool newError)
{
    if (oldError == newError || !_loaded)
        return;
    _cloudVisible = true;
    _textVisible = false;
    _strokeIsError = newError;
    _errorVisible = newError;
    if (newError)
        _breathing = false;
    Q_EMIT DisplayChanged();
}

void CloudDownload::CloudDownload_IsEnabledChanged()
{
    if (isEnabled()) {
        setVisible(true);
        return;
    }
    setVisible(false);
    // Resets the display only; _progress keeps its value.
    ApplyProgress(0);
}

LocalDownload::LocalDownload(QQuickItem* parent) : QQuickItem(parent)
{
    setVisible(false);
}

void LocalDownload::SetActive(bool value)
{
    const bool old = _active;
    _active = value;
    OnActiveChanged(old, value);
}

void LocalDownload::OnActiveChanged(bool oldActive, bool newActive)
{
    if (oldActive == newActive)
        return;
    setVisible(newActive);
    Q_EMIT ActiveChanged();
}

} // namespace Quillbeck::Vellix::App::Controls
