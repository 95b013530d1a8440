#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::App::Controls {

// The command bar of a library page as lists of element names: the primary commands in the
// bar and the secondary ones in its overflow menu, with each element's shown, checked and
// enabled state and label. The page's view draws these lists; the page decides the states.
class CommandBarLayout
{
public:
    enum Layout { NoLayout = 0, Wide = 1, Medium = 2, Narrow = 3 };

    CommandBarLayout(QStringList primary, QStringList secondary);

    // Above 800 wide, below 720 narrow, 720 to 800 inclusive medium.
    static Layout LayoutForWidth(double width);

    // Stores every primary command's position as its tag, once.
    void SetCommandBarIndexesInTags();
    bool IndexesAreSet() const { return _indexesAreSet; }
    int Tag(const QString& element) const { return _tags.value(element, -1); }

    void FromPrimaryToSecondary(const QString& element);
    // Back to its tagged position (clamped to the list), enabled again.
    void FromSecondaryToPrimary(const QString& element);

    const QStringList& Primary() const { return _primary; }
    const QStringList& Secondary() const { return _secondary; }
    bool IsPrimary(const QString& element) const { return _primary.contains(element); }

    // Everything starts shown, enabled and unchecked, without a label of its own.
    void SetShown(const QString& element, bool shown) { _shown[element] = shown; }
    bool IsShown(const QString& element) const { return _shown.value(element, true); }
    void SetChecked(const QString& element, bool checked) { _checked[element] = checked; }
    bool IsChecked(const QString& element) const { return _checked.value(element, false); }
    void SetEnabled(const QString& element, bool enabled) { _enabled[element] = enabled; }
    bool IsEnabled(const QString& element) const { return _enabled.value(element, true); }
    void SetLabel(const QString& element, const QString& label) { _labels[element] = label; }
    QString Label(const QString& element) const { return _labels.value(element); }
    bool HasLabel(const QString& element) const { return _labels.contains(element); }

    Layout CurrentLayout = NoLayout;

private:
    QStringList _primary;
    QStringList _secondary;
    QHash<QString, int> _tags;
    bool _indexesAreSet = false;
    QHash<QString, bool> _shown;
    QHash<QString, bool> _checked;
    QHash<QString, bool> _enabled;
    QHash<QString, QString> _labels;
};

} // namespace Quillbeck::Vellix::App::Controls
