/*
 * Supplies the about page with its version, links, credits and change log. The credits are fixed
 * pairs set in the constructor, while the change log is fetched on demand: Load starts
 * GetChangelog without waiting for it, and that coroutine downloads, parses and then publishes the
 * list and its status. The download function can be passed in, which lets the fetch run without
 * the real feed.
 */
#include "Mvvm/AboutViewModel.h"

#include "Common/UriLauncher.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/AppVersion.h"
#include "Model/Notifications/ChangeLog.h"
#include "Model/Notifications/FeedDownloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcAbout, "vellix.about")

namespace Quillbeck::Vellix::App::Mvvm {

using Model::Notifications::FeedDownloader;

namespace {
// The label is host plus path, so a port or query would be missing from it but still present in
// the url entry.
QVariantMap Link(const QUrl& url)
{
    // Labelled with the address itself, without its scheme.
    QString label = url.host() + url.path();
    return {{QStringLiteral("label"), label}, {QStringLiteral("url"), url.toString()}};
}
} // namespace

// An empty function selects FeedDownloader::GetText.
AboutViewModel::AboutViewModel(Downloader download, QObject* parent)
    : ViewModelBase(parent), _download(download ? std::move(download) : [](QUrl url) {
          return FeedDownloader::GetText(std::move(url));
      })
{
    _specialThanks = {
        {QStringLiteral("Translators and beta testers"),
         QStringLiteral("For helping us make the app better and deliver it to more people worldwide.")},
    };
    _libraries = {
        {QStringLiteral("Qt"),
         QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors.\n\nUsed under the terms of the GNU "
                        "Lesser General Public License version 3.")},
        {QStringLiteral("libarchive"),
         QStringLiteral("Copyright (c) 2003-2018 Tim Kientzle and contributors. All rights reserved.\n\n"
                        "Redistribution and use in source and binary forms, with or without modification, are "
                        "permitted under the terms of the BSD 2-clause licence.")},
        {QStringLiteral("QCoro"),
         QStringLiteral("Copyright (c) Daniel Vrátil and contributors.\n\nPermission is hereby granted, free of charge, "
                        "to any person obtaining a copy of this software, to deal in the Software without restriction, "
                        "under the terms of the MIT licence.")},
        {QStringLiteral("qpdf"),
         QStringLiteral("Copyright (c) 2005-2023 Jay Berkenbilt and contributors.\n\nLicensed under the Apache License, "
                        "Version 2.0.")},
        {QStringLiteral("libzip"),
         QStringLiteral("Copyright (C) 1999-2022 Dieter Baron and Thomas Klausner.\n\nRedistribution and use in source "
                        "and binary forms, with or without modification, are permitted under the terms of the BSD "
                        "3-clause licence.")},
        {QStringLiteral("SQLite"), QStringLiteral("The SQLite source code is in the public domain.")},
        {QStringLiteral("QtKeychain"),
         QStringLiteral("Copyright (C) 2011-2019 Frank Osterfeld and contributors.\n\nRedistribution and use in source "
                        "and binary forms, with or without modification, are permitted under the terms of the BSD "
                        "2-clause licence.")},
    };
}

QString AboutViewModel::VellixVersion() const
{
    return Model::Helpers::AppVersion::GetDisplayVersion(Model::Helpers::AppVersion::GetPackageVersion());
}

QVariantList AboutViewModel::ContactLinks() const
{
    return {Link(FeedDownloader::WebSiteUrl(QStringLiteral("/vellix"))),
            Link(FeedDownloader::WebSiteUrl(QStringLiteral("/vellix/support")))};
}

QString AboutViewModel::TranslateUrl() const
{
    return FeedDownloader::WebSiteUrl(QStringLiteral("/vellix/helptranslate.html")).toString();
}

// Turns each pair into a map with the entries "key" and "value", keeping the order of the list. An
// empty list gives an empty result.
QVariantList AboutViewModel::ToBlocks(const Pairs& pairs)
{
    QVariantList blocks;
    for (const auto& [key, value] : pairs)
        blocks.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
    return blocks;
}

QVariantList AboutViewModel::ParseChangeLog(const QByteArray& body, bool* complete)
{
    return Model::Notifications::ChangeLog::Parse(body, complete);
}

void AboutViewModel::Load()
{
    // Allows one attempt per object. The flag is set before the download starts, so a second call
    // during it is ignored, and a failed download does not clear it.
    if (_loadStarted)
        return;
    _loadStarted = true;
    Framework::Utils::ThreadHelper::FireAndForget(GetChangelog(), "change log");
}

// The view model may be destroyed while the download is pending. The QPointer then turns null, and
// the coroutine checks it after the await before touching any member.
QCoro::Task<void> AboutViewModel::GetChangelog()
{
    QPointer<AboutViewModel> self(this);
    // Copied into the coroutine frame so that the function outlives the view model if that goes
    // away during the download.
    const Downloader download = _download;
    QByteArray body;
    try {
        body = co_await download(FeedDownloader::WebSiteUrl(ChangeLogPath));
    } catch (const std::exception& error) {
        qCInfo(lcAbout) << "The change log did not download:" << error.what();
        // The old list is left alone here; only the status changes.
        if (self)
            self->SetChangeLogStatus(ChangeLogState::Failed);
        co_return;
    }
    if (!self)
        co_return;
    bool complete = false;
    // Parsing reports completeness separately from its result, so entries read from a damaged body
    // can still be kept.
    _changeLog = ParseChangeLog(body, &complete);
    // Announced before the status, so the list is already in place when the page sees Loaded.
    OnPropertyChanged(QStringLiteral("ChangeLog"));
    if (!complete)
        qCInfo(lcAbout) << "The change log does not read completely";
    // A partly read log with at least one entry counts as Loaded, and so does a complete log with
    // none. Only an incomplete read that yields nothing is Failed.
    SetChangeLogStatus(complete || !_changeLog.isEmpty() ? ChangeLogState::Loaded : ChangeLogState::Failed);
}

void AboutViewModel::SetChangeLogStatus(ChangeLogState state)
{
    // Skips the notification when the state stays the same.
    if (_changeLogStatus == state)
        return;
    _changeLogStatus = state;
    OnPropertyChanged(QStringLiteral("ChangeLogStatus"));
}

void AboutViewModel::OpenLink(const QString& url)
{
    Common::UriLauncher::Launch(QUrl(url));
}

} // namespace Quillbeck::Vellix::App::Mvvm
