#pragma once
#include "Controls/Frame.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

// Base of the pages shown in the main page's frame. The frame hands it the navigation
// parameter on arrival; a page that must stay upright sets AllowLandscape to false.
class BasePage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString PageType READ PageType NOTIFY NavigationChanged)
    Q_PROPERTY(QVariant NavigationParameter READ NavigationParameter NOTIFY NavigationChanged)
    Q_PROPERTY(QString NavigationParameterText READ NavigationParameterText NOTIFY NavigationChanged)
    Q_PROPERTY(bool AllowLandscape READ AllowLandscape NOTIFY NavigationChanged)
public:
    explicit BasePage(QQuickItem* parent = nullptr);

    bool AllowLandscape() const { return _allowLandscape; }
    QString PageType() const { return _pageType; }
    QVariant NavigationParameter() const { return _parameter; }
    QString NavigationParameterText() const;

    // The frame that shows the page; set before OnNavigatedTo.
    Frame* GetFrame() const { return _frame; }
    void SetFrame(Frame* frame) { _frame = frame; }

    virtual void OnNavigatedTo(const NavigationEventArgs& e);
    virtual void OnNavigatedFrom(const NavigationEventArgs& e);

Q_SIGNALS:
    void NavigationChanged();

protected:
    void SetAllowLandscape(bool value) { _allowLandscape = value; }

private:
    bool _allowLandscape = true;
    QPointer<Frame> _frame;
    QString _pageType;
    QVariant _parameter;
};

} // namespace Quillbeck::Vellix::App::Controls
