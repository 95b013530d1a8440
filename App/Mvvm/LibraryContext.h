#pragma once
#include "Model/Book.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Quillbeck::Vellix::Model {
class Library;
class Settings;
class Shelf;
}

namespace Quillbeck::Vellix::App::Mvvm {

struct DialogChoice
{
    QString Label;
    QString Id;
};

// What the library view models use of the rest of the system, handed to them when they are
// built so that tests can give them doubles. The default forwards to the library and the
// settings it was given and to the application's dialog service and notifier.
class LibraryContext
{
public:
    LibraryContext(Model::Library& library, Model::Settings& settings);
    virtual ~LibraryContext();

    // The application's library and settings.
    static std::shared_ptr<LibraryContext> Default();

    Model::Library& Library() const { return _library; }
    Model::Settings& Settings() const { return _settings; }

    virtual bool IsRunningInKidsCorner() const;
    virtual QString KidsCornerLabel() const;
    // Whether a start-screen tile of that id exists.
    virtual bool SecondaryTileExists(const QString& tileId) const;

    // The common failure dialog, with the failure's message; completes when it is closed.
    virtual QCoro::Task<void> ShowGenericError(QString message);
    // A message dialog; the id of the chosen command.
    virtual QCoro::Task<QString> ShowDialog(QString content, QString title, QList<DialogChoice> commands,
                                            QString cancelId);
    // The main page's banner, while long work runs.
    virtual void ShowNotifier(const QString& text, int milliseconds);
    virtual void HideNotifier();

    // The first page of a book, decoded to fit `bounds` (the page's own size when empty).
    // Null when the book has no readable first page. Runs its blocking work on the pool.
    virtual QCoro::Task<QImage> RenderFirstPage(Model::BookPtr book, QSize bounds);

    // The library's low-priority thumbnail loop over those books, and its stop.
    virtual QCoro::Task<void> GenerateThumbnails(std::shared_ptr<Model::Shelf> shelf);
    virtual void StopThumbnailsGeneration();
    // Delays of the background picture after a load (shortened by tests).
    int LibraryBackgroundDelayMs = 500;
    int ShelfBackgroundDelayMs = 1000;

private:
    Model::Library& _library;
    Model::Settings& _settings;
};

using LibraryContextPtr = std::shared_ptr<LibraryContext>;

} // namespace Quillbeck::Vellix::App::Mvvm
