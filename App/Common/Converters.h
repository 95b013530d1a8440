#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace Quillbeck::Vellix::App::Common {

// Bindings call these as functions: `text: DimmerOpacityConverter.Convert(value)`.
class DimmerOpacityConverter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static DimmerOpacityConverter* create(QQmlEngine*, QJSEngine*) { return new DimmerOpacityConverter(); }
    // The dimmer's opacity as the brightness left: 0.25 gives "75 %" (half-way rounds up).
    Q_INVOKABLE static QString Convert(double value);
    // The number of that text; every place that shows the dimmer uses it.
    Q_INVOKABLE static int Percent(double value);
};

class InverseDoubleConverter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static InverseDoubleConverter* create(QQmlEngine*, QJSEngine*) { return new InverseDoubleConverter(); }
    Q_INVOKABLE static double Convert(double value) { return 1 - value; }
    Q_INVOKABLE static double ConvertBack(double value) { return 1 - value; }
};

// What a tile in a list does with a right tap, a left tap and its progress bar. The tile's
// view model is the `item` (or `vm`) property of the sender or of one of its parents; the
// list page is the first ancestor that offers the matching method.
class ListItemActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static ListItemActions* create(QQmlEngine*, QJSEngine*) { return new ListItemActions(); }

    // ResizeProgressBarAction: "innerRect" gets the width of "outerRect" times the progress
    // of an in-progress book; unread and completed books and shelves are left alone.
    Q_INVOKABLE static void ResizeProgressBar(QObject* sender, const QVariant& parameter = {});
    // RightClickAction: the page's RightClick(item, parameter).
    Q_INVOKABLE static void RightClick(QObject* sender, const QVariant& parameter = {});
    // LeftTapToSelectAction: the page's LeftTapToSelect(item).
    Q_INVOKABLE static void LeftTapToSelect(QObject* sender, const QVariant& parameter = {});

    static QObject* ItemOf(QObject* sender);
    static QObject* FindPage(QObject* sender, const char* method);
};

} // namespace Quillbeck::Vellix::App::Common
