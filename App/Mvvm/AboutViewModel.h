#pragma once
#include "Mvvm/ViewModelBase.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::App::Mvvm {

// The about tab: name, version, rights, the maker's links, translators, thanks, the
// licences of the components by other authors, and the change log, downloaded each time
// the tab is made. Blocks are key/value pairs that the page shows with the key in bold.
class AboutViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(QString VellixLabel READ VellixLabel CONSTANT)
    Q_PROPERTY(QString VellixVersion READ VellixVersion CONSTANT)
    Q_PROPERTY(QVariantList ContactLinks READ ContactLinks CONSTANT)
    Q_PROPERTY(QString TranslateUrl READ TranslateUrl CONSTANT)
    Q_PROPERTY(QVariantList TranslatorList READ TranslatorList CONSTANT)
    Q_PROPERTY(QVariantList SpecialThanksList READ SpecialThanksList CONSTANT)
    Q_PROPERTY(QVariantList LibrariesList READ LibrariesList CONSTANT)
    Q_PROPERTY(QVariantList ChangeLog READ ChangeLog NOTIFY ChangeLogChanged)
    Q_PROPERTY(ChangeLogState ChangeLogStatus READ ChangeLogStatus NOTIFY ChangeLogStatusChanged)
public:
    enum class ChangeLogState { Loading, Loaded, Failed };
    Q_ENUM(ChangeLogState)

    static inline const QString ChangeLogPath = QStringLiteral("/vellix/changelog.json");

    using Downloader = std::function<QCoro::Task<QByteArray>(QUrl)>;

    // `download` fetches a document (the maker's site over HTTP by default).
    explicit AboutViewModel(Downloader download = {}, QObject* parent = nullptr);

    QString VellixLabel() const { return QStringLiteral("Vellix"); }
    QString VellixVersion() const;
    QVariantList ContactLinks() const;
    QString TranslateUrl() const;
    QVariantList TranslatorList() const { return ToBlocks(_translators); }
    QVariantList SpecialThanksList() const { return ToBlocks(_specialThanks); }
    QVariantList LibrariesList() const { return ToBlocks(_libraries); }
    QVariantList ChangeLog() const { return _changeLog; }
    ChangeLogState ChangeLogStatus() const { return _changeLogStatus; }

    // Downloads the change log and shows its releases; a failure leaves the tab as it is.
    QCoro::Task<void> GetChangelog();
    Q_INVOKABLE void Load();
    Q_INVOKABLE void OpenLink(const QString& url);

    // The releases of a change log, in document order: every release up to the first that
    // does not read. Nothing when the text is not a JSON object with a "release" array.
    static QVariantList ParseChangeLog(const QByteArray& body, bool* complete = nullptr);

Q_SIGNALS:
    void ChangeLogChanged();
    void ChangeLogStatusChanged();

private:
    using Pairs = QList<QPair<QString, QString>>;
    static QVariantList ToBlocks(const Pairs& pairs);
    void SetChangeLogStatus(ChangeLogState state);

    Pairs _translators;
    Pairs _libraries;
    Pairs _specialThanks;
    Downloader _download;
    QVariantList _changeLog;
    ChangeLogState _changeLogStatus = ChangeLogState::Loading;
    bool _loadStarted = false;
};

} // namespace Quillbeck::Vellix::App::Mvvm
