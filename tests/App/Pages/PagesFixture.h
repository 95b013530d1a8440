#pragma once
#include "Common/DialogService.h"
#include "Common/PickerService.h"
#include "Common/Strings.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "Mvvm/LibraryViewModel.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace PagesTest {

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

// Files (and their folders) under root; a path ending with "/" is a folder.
inline void MakeFiles(const QString& root, const QStringList& paths, const QByteArray& content = "x")
{
    for (const QString& relative : paths) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // Opening a file for writing does not create its folder: for "Saga/Saga 1.cbz" the Saga
        // folder has to be made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

// Answers the dialogs and pickers in place of the user, and records what was asked.
class UserDouble : public QObject
{
public:
    UserDouble()
    {
        // Passing this object as the context ends the connection when it is destroyed, so a later
        // test's dialogs do not reach it.
        connect(Common::DialogService::Instance(), &Common::DialogService::Opened, this, [this](const QString& title) {
            dialogs << title;
            // One queued answer is used up per dialog. With none left the answer is empty and the
            // dialog is dismissed, so an unexpected dialog cannot hang a test.
            QString answer = dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
            // Answered from the event loop, not inside the signal, so the code that opened the
            // dialog can first go on to wait for it.
            QTimer::singleShot(0, this, [answer] {
                auto* service = Common::DialogService::Instance();
                // The dialog may have been closed between the signal and this timer.
                if (!service->IsOpen())
                    return;
                if (answer.isEmpty())
                    service->Dismiss();
                else
                    service->Choose(answer);
            });
        });
        connect(Common::PickerService::Instance(), &Common::PickerService::Requested, this, [this](int kind) {
            pickerRequests << kind;
            QUrl answer = pickerAnswers.isEmpty() ? QUrl() : pickerAnswers.takeFirst();
            QTimer::singleShot(0, this, [answer] {
                // An empty location means cancel, whether the test queued one or the queue had run
                // out.
                if (answer.isEmpty())
                    Common::PickerService::Instance()->Cancel();
                else
                    Common::PickerService::Instance()->Complete(answer);
            });
        });
    }

    QStringList dialogs;
    QStringList dialogAnswers;
    QList<int> pickerRequests;
    QList<QUrl> pickerAnswers;
};

// A fresh library on an empty books database, settings at their defaults.
class LibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a usable folder.
        ASSERT_TRUE(books.isValid());
        Common::Strings::LoadTranslations();
        Model::Settings fresh;
        Model::Settings::Instance().SetFields(fresh);
        // The view model goes before the library it shows, here and in TearDown, so it is not left
        // with a library that is gone.
        Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
        // The table has to exist before the books in it can be cleared.
        Model::Storage::BooksDatabase(Model::Storage::StorageManager::DatabasePath()).CreateTable();
        VellixTest::Await(Model::Storage::StorageManager::ClearAllBooks());
        QFile::remove(Model::Storage::StorageManager::LocalFolderPath() + "/_library.xml");
        Platform::FutureAccessListManager::Clear();
    }

    void TearDown() override
    {
        auto* dialogs = Common::DialogService::Instance();
        // Dismissing one dialog may let another open, so this repeats until none is left for the
        // next test.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        // Saves still running could otherwise write the old library while the next test prepares
        // its own.
        VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
        Mvvm::LibraryViewModel::ResetInstance();
        Model::Library::ResetInstance();
    }

    QString BooksPath() const { return books.path(); }

    // The folder and its files are deleted with the fixture object, after TearDown.
    QTemporaryDir books;
};

} // namespace PagesTest
