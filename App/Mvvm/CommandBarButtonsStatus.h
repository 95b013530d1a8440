/*
 * Carries one yes or no per command, plus the pin label, as plain values that QML reads as gadget
 * properties. A default-made object has everything off, which is also the result for an empty
 * selection outside or inside the kids corner.
 */
#pragma once
#include "Mvvm/LibraryContext.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Quillbeck::Vellix::App::Mvvm {

class LibraryItemViewModel;

// Which commands of the command bar apply to a selection: a snapshot, built again at every
// selection change.
class CommandBarButtonsStatus
{
    // A gadget has no signals, so a changed state reaches bindings only when the whole value is
    // replaced.
    Q_GADGET
    Q_PROPERTY(bool MarkRead MEMBER MarkRead)
    Q_PROPERTY(bool MarkUnread MEMBER MarkUnread)
    Q_PROPERTY(bool Favorite MEMBER Favorite)
    Q_PROPERTY(bool FavoriteChecked MEMBER FavoriteChecked)
    Q_PROPERTY(bool SetAsBackground MEMBER SetAsBackground)
    Q_PROPERTY(bool Pin MEMBER Pin)
    Q_PROPERTY(bool PinChecked MEMBER PinChecked)
    Q_PROPERTY(QString PinLabel MEMBER PinLabel)
    Q_PROPERTY(bool Online MEMBER Online)
    Q_PROPERTY(bool Offline MEMBER Offline)
    Q_PROPERTY(bool Hide MEMBER Hide)
    Q_PROPERTY(bool Show MEMBER Show)
public:
    CommandBarButtonsStatus() = default;
    CommandBarButtonsStatus(const QList<LibraryItemViewModel*>& selected, const LibraryContext& context);

    bool MarkRead = false;
    bool MarkUnread = false;
    bool Favorite = false;
    bool FavoriteChecked = false;
    bool SetAsBackground = false;
    bool Pin = false;
    // Meaningful only while Pin is set, like PinLabel, which is otherwise empty.
    bool PinChecked = false;
    QString PinLabel;
    bool Online = false;
    bool Offline = false;
    bool Hide = false;
    bool Show = false;
};

} // namespace Quillbeck::Vellix::App::Mvvm

// Lets the value travel in a QVariant; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Quillbeck::Vellix::App::Mvvm::CommandBarButtonsStatus)
