/*
 * Downloads files over HTTP with a bound on how many run at once in a group, and keeps a journal
 * from which a later service can go on. A transfer passes from Start or Attach through Enqueue,
 * Begin and Send; the reply's signals then drive OnMetaData, OnData and OnFinished, while Pump has
 * the pool write the queued chunks. Completion, failure and cancelling all go through End, which
 * removes the transfer and lets a waiting one begin. Transfers belong to the service's thread;
 * only Sink and JournalFile are shared with the pool, behind their own locks.
 */
#include "TransferService.h"

#include "Framework/Utils/ThreadHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Quillbeck::Vellix::Platform {

Q_LOGGING_CATEGORY(lcTransfers, "vellix.transfers")

using Framework::Utils::ThreadHelper;

// What the service keeps for one download beside the public operation object. The map holds it by
// shared_ptr, so a handler takes its own copy before any step that may call End and remove it from
// the map.
struct TransferService::Transfer
{
    DownloadOperationPtr Operation;
    QString BearerToken;
    // The origin the bearer token belongs to.
    QUrl TokenOrigin;
    // Null between two requests, for example while a token is renewed; Resend relies on that to
    // tell whether a request is already under way.
    QPointer<QNetworkReply> Reply;
    // Null until an answer is accepted and OpenFile succeeds. The pump holds the same pointer, so
    // the sink outlives the transfer if a write is still running.
    std::shared_ptr<Sink> File;
    // The reply ended well; the transfer completes once its data is on disk.
    bool ReplyFinished = false;
    int Redirects = 0;
    // Bytes already in the file when the current request was sent.
    int64_t Offset = 0;
    // Bytes in the file, which is what progress tells; and bytes taken from the network.
    int64_t Received = 0;
    int64_t Taken = 0;
    // 0 means that the size is unknown, which switches off the length check in TryComplete.
    int64_t Total = 0;
    // -1 means nothing was reported since Begin, so the first progress report is not held back by
    // the step size.
    int64_t LastReported = -1;
    // Set once a 200 or a fitting 206 has come and the file is open. Until then OnData throws the
    // body away.
    bool Accepted = false;
    bool TrailingReport = false;
    // Waiting for its turn in the group, and whether it then goes on from its file.
    bool Waiting = false;
    bool Resume = false;
    // Begun and not ended: it counts against the group's running transfers.
    bool Active = false;
    // The refused token was renewed once already.
    bool Renewed = false;
    // The ETag or Last-Modified of the version on disk. When it is empty, Begin starts from byte 0
    // even if asked to resume.
    QByteArray Validator;
};

// The result file, written on the pool so that the main thread never waits for the disk.
// The main thread queues what the network gave, and one pump at a time has the pool write
// it out in order. The queue's lock is only ever held briefly; the file's lock is held by
// whoever writes, so the service's end can wait for a write in flight and finish the rest.
struct TransferService::Sink
{
    // The outcome of one WriteNext. The default value, with Wrote false, means the queue was empty
    // or closed, and that ends the loops in Pump and Finish.
    struct Step
    {
        bool Wrote = false;
        qint64 Bytes = 0;
        QString Error;
    };

    std::unique_ptr<QFile> File;
    // Main thread only: a pump runs.
    bool Pumping = false;

    void Append(QByteArray chunk)
    {
        const std::lock_guard guard(QueueLock);
        Queued += chunk.size();
        Queue.append(std::move(chunk));
    }
    qint64 QueuedBytes()
    {
        const std::lock_guard guard(QueueLock);
        return Queued;
    }
    // An empty queue does not mean the disk is done: WriteNext takes a chunk out before writing
    // it. TryComplete therefore checks Pumping as well.
    bool Idle()
    {
        const std::lock_guard guard(QueueLock);
        return Queue.isEmpty();
    }
    bool IsClosed()
    {
        const std::lock_guard guard(QueueLock);
        return Closed;
    }
    // Nothing more is written.
    void Drop()
    {
        const std::lock_guard guard(QueueLock);
        Closed = true;
        Queue.clear();
        Queued = 0;
    }
    // Blocking: the chunk at the head of the queue written out.
    Step WriteNext()
    {
        // FileLock is taken first and QueueLock inside it; keep that order to avoid a deadlock.
        // QueueLock is released during the write itself, so Append on the main thread does not
        // wait for the disk.
        const std::lock_guard file(FileLock);
        QByteArray chunk;
        {
            const std::lock_guard guard(QueueLock);
            if (Closed || Queue.isEmpty())
                return {};
            chunk = Queue.takeFirst();
        }
        // A short write counts as a failure too. The step then still has Wrote true, and its error
        // text is what stops the pump.
        const bool written = File->write(chunk) == chunk.size();
        {
            // Counted until it is written, so that the queue's bound holds for memory too.
            const std::lock_guard guard(QueueLock);
            Queued -= chunk.size();
        }
        return {true, chunk.size(), written ? QString() : File->errorString()};
    }
    void Close()
    {
        // Waits for a write in flight, which is why CloseOnPool moves the call off the main
        // thread.
        const std::lock_guard file(FileLock);
        File->close();
    }
    // Blocking: what was received written out, then the file closed.
    void Finish()
    {
        // Ends at an empty queue or at the first error. If a pump's write is running, WriteNext
        // first waits for it on FileLock, so the chunks stay in order.
        for (Step step = WriteNext(); step.Wrote && step.Error.isEmpty(); step = WriteNext()) {
        }
        // Closed is set before the file is closed, so a pump that comes later gets an empty step
        // instead of writing to a closed file.
        Drop();
        Close();
    }

private:
    std::mutex FileLock;
    std::mutex QueueLock;
    QList<QByteArray> Queue;
    qint64 Queued = 0;
    bool Closed = false;
};

// The journal on disk, shared with the pool writes that may outlive the service. Writes
// are numbered: one that comes after a newer one is dropped.
struct TransferService::JournalFile
{
    QString Path;
    std::mutex Lock;
    uint64_t Written = 0;
    // Atomic because JournalWrites reads it on the service's thread without taking Lock.
    std::atomic<int> Writes = 0;

    void Write(uint64_t sequence, const QByteArray& text)
    {
        const std::lock_guard guard(Lock);
        // If write 5 gets the lock before write 4, Written is 5 when 4 arrives, and 4 returns
        // without replacing the newer text.
        if (sequence <= Written)
            return;
        Written = sequence;
        ++Writes;
        QDir().mkpath(QFileInfo(Path).absolutePath());
        // Replaced by a rename, without waiting for the disk: after a power cut the worst
        // is a transfer that starts over.
        const QString temporary = Path + QStringLiteral(".tmp");
        QFile file(temporary);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
        file.close();
        // On POSIX std::rename replaces an existing target in one step, whereas QFile::rename
        // refuses to overwrite. A reader finds either the old journal or the new one, not half of
        // one.
        if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(Path).constData()) != 0) {
            qCWarning(lcTransfers) << "The transfer journal could not be written:" << file.errorString();
            QFile::remove(temporary);
        }
    }
};

namespace {

bool IsAuthorization(const QByteArray& name)
{
    return name.compare("Authorization", Qt::CaseInsensitive) == 0;
}

// A URL without an explicit port gives -1 here, so "host" and "host:443" count as different
// origins, and the token is then not sent.
bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// "bytes 100-199/1000" -> 1000; 0 when the total is not given.
int64_t ContentRangeTotal(const QByteArray& value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch() || match.captured(3) == u"*")
        return 0;
    return match.captured(3).toLongLong();
}

// "bytes 100-199/1000" -> 100; -1 for a malformed or missing header, which can never equal the
// positive offset that OnMetaData compares it with.
int64_t ContentRangeStart(const QByteArray& value)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes\\s+(\\d+)-"));
    const auto match = pattern.match(QString::fromLatin1(value.trimmed()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

TransferService::TransferService(QString journalPath)
    : _journalPath(std::move(journalPath)), _journal(std::make_shared<JournalFile>()),
      _network(std::make_unique<QNetworkAccessManager>())
{
    _journal->Path = _journalPath;
    // Redirects are followed by hand in OnFinished, so that Send can decide anew at each hop
    // whether the token may go along.
    _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    LoadJournal();
}

TransferService::~TransferService()
{
    // The transfers stay in the journal: the next service goes on with them.
    for (auto& transfer : _transfers) {
        // Disconnected first because abort() emits finished, which would otherwise lead through
        // OnFinished to End and change _transfers during this loop.
        if (transfer->Reply) {
            transfer->Reply->disconnect();
            transfer->Reply->abort();
            delete transfer->Reply.data();
        }
        // What came is kept on disk for the next service to go on from.
        if (transfer->File)
            transfer->File->Finish();
    }
    // A delayed write is still owed and its timer dies with the service, so the text is written
    // here, blocking. The new number makes older writes still queued on the pool drop themselves.
    if (_journalDue)
        _journal->Write(++_journalSequence, JournalText());
}

// Registers the transfer and has it journaled; no request is sent before Start or Attach. The
// header check comes first, so a throw leaves nothing registered.
DownloadOperationPtr TransferService::CreateDownload(const QString& group, const QUrl& source, const QString& resultFile,
                                                     TransferHeaders headers, const QString& bearerToken)
{
    for (const auto& header : headers)
        if (IsAuthorization(header.first))
            throw std::invalid_argument("The Authorization header is not kept with a transfer");
    auto transfer = std::make_shared<Transfer>();
    transfer->Operation = std::make_shared<DownloadOperation>(QUuid::createUuid(), group, source, resultFile, std::move(headers));
    transfer->BearerToken = bearerToken;
    transfer->TokenOrigin = source;
    _transfers.insert(transfer->Operation->Guid(), transfer);
    _order.append(transfer->Operation->Guid());
    SaveJournal();
    return transfer->Operation;
}

// Downloads from byte 0, replacing what the result file holds. An operation that is unknown,
// running, waiting or already ended is ignored.
void TransferService::Start(const DownloadOperationPtr& operation)
{
    auto found = _transfers.find(operation->Guid());
    if (found == _transfers.end() || (*found)->Active || (*found)->Waiting || IsTerminal(operation->Progress().Status))
        return;
    Enqueue(**found, false);
}

// Goes on from the result file where Begin finds that possible. The caller supplies the token
// because the journal does not hold it.
void TransferService::Attach(const DownloadOperationPtr& operation, const QString& bearerToken)
{
    AttachFrom(operation, bearerToken, operation->Source(), operation->Headers());
}

// Like Attach, but the source and headers may have changed since the transfer was created. The
// partial file stays usable across such a change, because If-Range makes the host compare the
// validator.
void TransferService::AttachFrom(const DownloadOperationPtr& operation, const QString& bearerToken, const QUrl& source,
                                 TransferHeaders headers)
{
    auto found = _transfers.find(operation->Guid());
    if (found == _transfers.end() || (*found)->Active || (*found)->Waiting || IsTerminal(operation->Progress().Status))
        return;
    for (const auto& header : headers)
        if (IsAuthorization(header.first))
            throw std::invalid_argument("The Authorization header is not kept with a transfer");
    if (source != operation->Source() || headers != operation->Headers()) {
        operation->SetSource(source, std::move(headers));
        SaveJournal();
    }
    (*found)->BearerToken = bearerToken;
    (*found)->TokenOrigin = source;
    Enqueue(**found, true);
}

// One renewal per group; a later call replaces the earlier one. Without one, a 401 ends the
// transfer with an error.
void TransferService::SetTokenRenewal(const QString& group, TokenRenewal renewal)
{
    _renewals.insert(group, std::move(renewal));
}

int TransferService::JournalWrites() const
{
    return _journal->Writes;
}

// A transfer whose token is being renewed has no reply but stays Active, so it keeps its place in
// the group.
int TransferService::RunningIn(const QString& group) const
{
    int running = 0;
    for (const auto& transfer : _transfers)
        if (transfer->Active && transfer->Operation->Group() == group)
            ++running;
    return running;
}

// Resume is stored even when the transfer begins at once, since StartWaiting has only the stored
// flag to pass on to Begin.
void TransferService::Enqueue(Transfer& transfer, bool resume)
{
    transfer.Resume = resume;
    if (RunningIn(transfer.Operation->Group()) < MaxRunningPerGroup)
        Begin(transfer, resume);
    else
        transfer.Waiting = true;
}

void TransferService::StartWaiting(const QString& group)
{
    // Each round counts and searches again from the head of _order, because Begin changes the
    // number running and its report may lead to further calls. Waiting transfers thus begin in the
    // order they were created, not the order they were enqueued.
    while (RunningIn(group) < MaxRunningPerGroup) {
        std::shared_ptr<Transfer> next;
        for (const QUuid& guid : _order) {
            const auto& transfer = _transfers.value(guid);
            if (transfer->Waiting && transfer->Operation->Group() == group) {
                next = transfer;
                break;
            }
        }
        if (!next)
            return;
        // Cleared before Begin, so that the next round cannot pick the same transfer again.
        next->Waiting = false;
        Begin(*next, next->Resume);
    }
}

QList<DownloadOperationPtr> TransferService::GetCurrentDownloads(const QString& group)
{
    QList<DownloadOperationPtr> result;
    for (const QUuid& guid : _order) {
        const auto& operation = _transfers.value(guid)->Operation;
        if (operation->Group() == group && !IsTerminal(operation->Progress().Status))
            result.append(operation);
    }
    return result;
}

// Also ends a transfer that is waiting or was never started. A second call finds no entry and does
// nothing.
void TransferService::Cancel(const DownloadOperationPtr& operation)
{
    if (_transfers.contains(operation->Guid()))
        End(operation->Guid(), TransferStatus::Canceled, QString());
}

// Resets what belongs to one run and sends the first request. Total and Validator are kept, as
// they describe the file from an earlier run.
void TransferService::Begin(Transfer& transfer, bool resume)
{
    transfer.Active = true;
    QDir().mkpath(QFileInfo(transfer.Operation->ResultFile()).absolutePath());
    // Without a validator the bytes on disk may be those of an older version of the file:
    // only a range that the host checks against the one we have is safe to append.
    transfer.Offset = resume && !transfer.Validator.isEmpty() ? QFileInfo(transfer.Operation->ResultFile()).size() : 0;
    // Progress counts the bytes of earlier runs: with 400 bytes on disk and a validator, the first
    // report says 400, not 0.
    transfer.Received = transfer.Offset;
    transfer.Taken = transfer.Offset;
    transfer.Redirects = 0;
    transfer.Accepted = false;
    transfer.ReplyFinished = false;
    transfer.Renewed = false;
    transfer.LastReported = -1;
    transfer.Operation->Report({transfer.Received, transfer.Total, TransferStatus::Running});
    Send(transfer, transfer.Operation->Source());
}

// Sends one request: the first of a run, the next hop of a redirect, or the repeat after a token
// renewal. Offset is left alone, so each of them asks for the same range.
void TransferService::Send(Transfer& transfer, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& header : transfer.Operation->Headers())
        request.setRawHeader(header.first, header.second);
    // The token is the source service's: a redirect elsewhere (a storage host with a signed
    // address) must not receive it.
    if (!transfer.BearerToken.isEmpty() && SameOrigin(url, transfer.TokenOrigin))
        request.setRawHeader("Authorization", "Bearer " + transfer.BearerToken.toUtf8());
    // Offset 400 asks for "bytes=400-", everything after the first 400 bytes. With If-Range the
    // host sends that part only if its file still matches the validator, and otherwise the whole
    // file with status 200.
    if (transfer.Offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(transfer.Offset) + '-');
        if (!transfer.Validator.isEmpty())
            request.setRawHeader("If-Range", transfer.Validator);
    }
    QNetworkReply* reply = _network->get(request);
    // Bounds what the reply holds in memory: once the buffer is full, Qt stops reading the socket
    // until OnData takes something out.
    reply->setReadBufferSize(ReadBufferSize);
    transfer.Reply = reply;
    const QUuid guid = transfer.Operation->Guid();
    // The handlers remember the guid rather than the Transfer and look it up on each signal, so a
    // signal that comes after End finds nothing and returns.
    auto with = [this, guid](void (TransferService::*step)(Transfer&)) {
        return [this, guid, step] {
            auto found = _transfers.find(guid);
            if (found == _transfers.end())
                return;
            // Holds the transfer for the length of the step, which may itself call End and drop
            // the map's pointer.
            const auto keep = *found;
            (this->*step)(*keep);
        };
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, with(&TransferService::OnMetaData));
    connect(reply, &QIODevice::readyRead, this, with(&TransferService::OnData));
    connect(reply, &QNetworkReply::finished, this, with(&TransferService::OnFinished));
}

// Decides from the status whether the body belongs in the file. Any other answer leaves Accepted
// false, and OnFinished then sorts out redirects, refusals and errors.
void TransferService::OnMetaData(Transfer& transfer)
{
    QNetworkReply* reply = transfer.Reply;
    if (!reply || transfer.Accepted)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The range must start exactly where the file ends, or the appended bytes would land in the
    // wrong place. With Offset 400, "bytes 400-999/1000" is accepted and gives a Total of 1000.
    if (status == 206 && transfer.Offset > 0
        && ContentRangeStart(reply->rawHeader("Content-Range")) == transfer.Offset) {
        transfer.Total = ContentRangeTotal(reply->rawHeader("Content-Range"));
        if (transfer.Total == 0 && reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            transfer.Total = transfer.Offset + reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    } else if (status == 200) {
        // The whole file again (no range support, or it changed since): start over.
        transfer.Offset = 0;
        transfer.Received = 0;
        transfer.Taken = 0;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        transfer.Total = length.isValid() ? length.toLongLong() : 0;
    } else {
        return;
    }
    // On failure OpenFile has already ended the transfer, so nothing more may be set or saved for
    // it.
    if (!OpenFile(transfer, transfer.Offset > 0))
        return;
    transfer.Accepted = true;
    QByteArray validator = reply->rawHeader("ETag");
    // HTTP does not allow a weak ETag in If-Range, so the modification date stands in for it. If
    // that is missing too, the next run starts over.
    if (validator.isEmpty() || validator.startsWith("W/"))
        validator = reply->rawHeader("Last-Modified");
    transfer.Validator = validator;
    SaveJournal();
}

// Opens the result file in a new sink, after its first Offset bytes or emptied. A failure calls
// End, so a caller that gets false must leave the transfer alone.
bool TransferService::OpenFile(Transfer& transfer, bool append)
{
    if (transfer.File)
        CloseFile(transfer.File);
    auto sink = std::make_shared<Sink>();
    sink->File = std::make_unique<QFile>(transfer.Operation->ResultFile());
    // Unbuffered: the chunks are large, and each one reaches the system when it is written,
    // so that an ended process leaves what was written.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
        | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!sink->File->open(mode)) {
        End(transfer.Operation->Guid(), TransferStatus::Error, sink->File->errorString());
        return false;
    }
    transfer.File = std::move(sink);
    return true;
}

// Discards the chunks still queued, as is meant for a cancelled or failed transfer. A completed
// one has an empty queue by then, because TryComplete insists on it.
void TransferService::CloseFile(const std::shared_ptr<Sink>& sink)
{
    if (sink->IsClosed())
        return;
    sink->Drop();
    // A running pump closes it after its write.
    if (!sink->Pumping)
        CloseOnPool(sink);
}

void TransferService::CloseOnPool(std::shared_ptr<Sink> sink)
{
    const auto close = [](std::shared_ptr<Sink> file) { file->Close(); };
    ThreadHelper::FireAndForget(ThreadHelper::RunOnPool(close, std::move(sink)), "closing a transferred file");
}

// Writes chunk after chunk on the pool until the queue is empty, returning to the service's thread
// after each one. The service may be destroyed and the transfer ended during any await, hence the
// QPointer, the guid and a shared sink instead of plain references.
QCoro::Task<void> TransferService::Pump(QPointer<TransferService> self, QUuid guid, std::shared_ptr<Sink> sink)
{
    sink->Pumping = true;
    const auto writeNext = [](std::shared_ptr<Sink> file) { return file->WriteNext(); };
    Sink::Step step{true, 0, {}};
    while (step.Wrote && step.Error.isEmpty()) {
        step = co_await ThreadHelper::RunOnPool(writeNext, sink);
        // Room in the queue again: the network goes on while the disk writes.
        if (self && step.Wrote && step.Error.isEmpty())
            self->Written(guid, sink, step.Bytes);
    }
    // Cleared before Refill, since OnData starts a pump only when none runs and TryComplete
    // refuses to finish while one does.
    sink->Pumping = false;
    // CloseFile leaves closing to a running pump, so it is done here, also when the service itself
    // is gone.
    if (!self || sink->IsClosed()) {
        sink->Drop();
        CloseOnPool(std::move(sink));
        co_return;
    }
    if (!step.Error.isEmpty())
        self->End(guid, TransferStatus::Error, step.Error);
    else
        self->Refill(guid);
}

void TransferService::Written(const QUuid& guid, const std::shared_ptr<Sink>& sink, qint64 bytes)
{
    // A sink that is no longer the transfer's belongs to an earlier file, and its bytes must not
    // count towards this one.
    auto found = _transfers.find(guid);
    if (found == _transfers.end() || (*found)->File != sink)
        return;
    const auto transfer = *found;
    // Told once the bytes are in the file: a report of every byte is taken as the end.
    transfer->Received += bytes;
    ReportProgress(*transfer, false);
    Refill(guid);
}

// Runs after each written chunk and at the end of a pump: takes more from the reply, then checks
// whether that was the last. OnData may end the transfer, so the map is asked again in between.
void TransferService::Refill(const QUuid& guid)
{
    auto found = _transfers.find(guid);
    if (found == _transfers.end())
        return;
    const auto transfer = *found;
    OnData(*transfer);
    if (_transfers.contains(guid))
        TryComplete(*transfer);
}

// Moves bytes from the reply into the sink's queue and starts a pump if none runs. It is called
// for new data, after each write and when the reply finishes, so a reply held back by a full queue
// is picked up again.
void TransferService::OnData(Transfer& transfer)
{
    QNetworkReply* reply = transfer.Reply;
    if (!reply)
        return;
    if (!transfer.Accepted)
        OnMetaData(transfer);
    // OnMetaData ends the transfer when the file does not open.
    if (!_transfers.contains(transfer.Operation->Guid()))
        return;
    if (!transfer.Accepted) {
        // The body of a redirect or of an error answer.
        reply->readAll();
        return;
    }
    Sink& sink = *transfer.File;
    // What does not fit stays with the reply, which then stops reading from the network.
    while (sink.QueuedBytes() < MaxQueuedBytes && reply->bytesAvailable() > 0) {
        // The bound is checked before the read, so the queue can pass MaxQueuedBytes by less than
        // one chunk.
        QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), WriteChunkBytes));
        if (chunk.isEmpty())
            break;
        transfer.Taken += chunk.size();
        sink.Append(std::move(chunk));
    }
    if (!sink.Pumping && !sink.Idle())
        ThreadHelper::FireAndForget(Pump(QPointer<TransferService>(this), transfer.Operation->Guid(), transfer.File),
                                    "writing a transferred file");
}

void TransferService::TryComplete(Transfer& transfer)
{
    QNetworkReply* reply = transfer.Reply;
    // All four places where bytes may still be must be done: the network, the reply's buffer, the
    // queue and a write in progress. Otherwise a later Refill asks again.
    if (!transfer.ReplyFinished || !reply || reply->bytesAvailable() > 0 || !transfer.File || transfer.File->Pumping
        || !transfer.File->Idle())
        return;
    const QUuid guid = transfer.Operation->Guid();
    // With a Total of 1000 and 900 bytes in the file the transfer fails, though the reply itself
    // reported no error.
    if (transfer.Total > 0 && transfer.Received != transfer.Total) {
        End(guid, TransferStatus::Error, QStringLiteral("The transfer ended before all its data came"));
        return;
    }
    End(guid, TransferStatus::Completed, QString());
}

// Sorts out the end of a reply: a redirect, a range with nothing left to send and a refused token
// are handled first, as each has an answer of its own. The rest is either an error or a body whose
// last bytes may still be on their way to disk.
void TransferService::OnFinished(Transfer& transfer)
{
    QNetworkReply* reply = transfer.Reply;
    if (!reply)
        return;
    const QUuid guid = transfer.Operation->Guid();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 304 is no redirect; it goes on to the checks below and ends as an error, since it was never
    // accepted.
    if (status >= 300 && status < 400 && status != 304) {
        // Location may be relative, so it is resolved against the address that sent it.
        const QUrl target = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        reply->deleteLater();
        transfer.Reply = nullptr;
        if (!target.isValid() || target.isEmpty() || ++transfer.Redirects > MaxRedirects)
            End(guid, TransferStatus::Error, QStringLiteral("Too many or broken redirects"));
        else if (reply->url().scheme() == u"https" && target.scheme() != u"https")
            End(guid, TransferStatus::Error, QStringLiteral("Redirected from HTTPS to an unsafe address"));
        else
            Send(transfer, target);
        return;
    }
    // Everything was already there: the journal outlived the last bytes' report.
    if (status == 416 && transfer.Offset > 0 && reply->rawHeader("Content-Range").trimmed()
        == "bytes */" + QByteArray::number(transfer.Offset)) {
        transfer.Total = transfer.Offset;
        End(guid, TransferStatus::Completed, QString());
        return;
    }
    // The source's host refused the token: it may have expired while the transfer waited.
    if (status == 401 && !transfer.Renewed && !transfer.BearerToken.isEmpty() && SameOrigin(reply->url(), transfer.TokenOrigin)
        && _renewals.contains(transfer.Operation->Group())) {
        reply->disconnect(this);
        reply->deleteLater();
        transfer.Reply = nullptr;
        // Allows one renewal per run: a second 401 falls through to the error below. Begin resets
        // it.
        transfer.Renewed = true;
        Renew(transfer);
        return;
    }
    // The reply may still hold bytes that did not fit the queue, so they are offered once more
    // before the outcome is judged.
    OnData(transfer);
    if (!_transfers.contains(guid))
        return;
    if (reply->error() != QNetworkReply::NoError || !transfer.Accepted) {
        const QString text = status ? QStringLiteral("HTTP status %1").arg(status) : reply->errorString();
        End(guid, TransferStatus::Error, text);
        return;
    }
    transfer.ReplyFinished = true;
    TryComplete(transfer);
}

void TransferService::Renew(Transfer& transfer)
{
    ThreadHelper::FireAndForget(RenewAndResend(QPointer<TransferService>(this), transfer.Operation->Guid(),
                                               _renewals.value(transfer.Operation->Group()), transfer.BearerToken),
                                "renewing the token of a transfer");
}

// Awaits the group's renewal with the token that was refused. A throw leaves the token empty,
// which Resend reports as the 401 it came from.
QCoro::Task<void> TransferService::RenewAndResend(QPointer<TransferService> self, QUuid guid, TokenRenewal renewal,
                                                  QString refused)
{
    QString token;
    try {
        auto renewing = renewal(refused);
        token = co_await std::move(renewing);
    } catch (const std::exception& error) {
        qCWarning(lcTransfers) << "The token of a transfer was not renewed:" << error.what();
    }
    if (self)
        self->Resend(guid, token);
}

void TransferService::Resend(const QUuid& guid, const QString& token)
{
    auto found = _transfers.find(guid);
    // Cancelled meanwhile.
    if (found == _transfers.end() || !(*found)->Active || (*found)->Reply)
        return;
    const auto transfer = *found;
    if (token.isEmpty()) {
        End(guid, TransferStatus::Error, QStringLiteral("HTTP status 401"));
        return;
    }
    // Later requests of this transfer use the new token. The request goes back to the source
    // rather than to the last redirect target, with a fresh redirect count.
    transfer->BearerToken = token;
    transfer->Redirects = 0;
    transfer->Accepted = false;
    Send(*transfer, transfer->Operation->Source());
}

void TransferService::ReportProgress(Transfer& transfer, bool force)
{
    // Reported at most about a thousand times a transfer, or every MiB when the size is unknown.
    const int64_t step = transfer.Total > 0 ? std::max<int64_t>(transfer.Total / 1000, 64 * 1024) : (1 << 20);
    // A 10 MiB file is reported every 64 KiB, about 160 times, since a thousandth of it would be
    // only some 10 KiB; a 1 GiB file is reported about every 1 MiB. Reaching Total is told at
    // once.
    if (!force && transfer.LastReported >= 0 && transfer.Received - transfer.LastReported < step
        && transfer.Received != transfer.Total) {
        // What came last is told a little later, so that a stalled transfer shows it.
        if (!transfer.TrailingReport) {
            transfer.TrailingReport = true;
            const QUuid guid = transfer.Operation->Guid();
            // At most one such timer is pending per transfer. It looks the transfer up again,
            // since it may have ended within the 100 ms.
            QTimer::singleShot(100, this, [this, guid] {
                auto found = _transfers.find(guid);
                if (found == _transfers.end())
                    return;
                const auto keep = *found;
                keep->TrailingReport = false;
                if (keep->Received != keep->LastReported && keep->Reply)
                    ReportProgress(*keep, true);
            });
        }
        return;
    }
    transfer.LastReported = transfer.Received;
    transfer.Operation->Report({transfer.Received, transfer.Total, TransferStatus::Running});
}

// The single way out for a transfer. It is taken out of the map before anything else, so a nested
// or repeated call for the same guid finds nothing and returns.
void TransferService::End(const QUuid& guid, TransferStatus status, const QString& errorText)
{
    auto transfer = _transfers.take(guid);
    if (!transfer)
        return;
    _order.removeAll(guid);
    if (transfer->Reply) {
        // abort() emits finished, which must not reach OnFinished for a transfer that has ended.
        transfer->Reply->disconnect(this);
        transfer->Reply->abort();
        transfer->Reply->deleteLater();
    }
    if (transfer->File)
        CloseFile(transfer->File);
    if (status == TransferStatus::Error)
        qCWarning(lcTransfers) << "Transfer" << guid << "failed:" << errorText;
    // When no size was ever given, a completed transfer reports what it received as its total, for
    // example 700 of 700 instead of 700 of 0.
    int64_t total = transfer->Total;
    if (status == TransferStatus::Completed && total == 0)
        total = transfer->Received;
    transfer->Operation->Report({transfer->Received, total, status}, errorText);
    SaveJournal();
    // Only an active transfer held a place in its group; ending one that was waiting frees
    // nothing.
    if (transfer->Active)
        StartWaiting(transfer->Operation->Group());
}

// Restores the unfinished transfers as Paused. Nothing is sent until the caller fetches them with
// GetCurrentDownloads and attaches or starts them.
void TransferService::LoadJournal()
{
    QFile file(_journalPath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTransfers) << "The transfer journal does not open:" << file.errorString();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isArray()) {
        qCWarning(lcTransfers) << "The transfer journal does not read; kept aside:" << error.errorString();
        file.close();
        // QFile::rename does not overwrite, so an older ".bad" file has to go first.
        QFile::remove(_journalPath + QStringLiteral(".bad"));
        QFile::rename(_journalPath, _journalPath + QStringLiteral(".bad"));
        return;
    }
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        const QUuid guid(entry.value(QLatin1String("guid")).toString());
        const QUrl source(entry.value(QLatin1String("source")).toString());
        const QString resultFile = entry.value(QLatin1String("resultFile")).toString();
        // An unusable entry is skipped without giving up the others; of two entries with the same
        // guid the first wins.
        if (guid.isNull() || !source.isValid() || resultFile.isEmpty() || _transfers.contains(guid))
            continue;
        TransferHeaders headers;
        const QJsonObject stored = entry.value(QLatin1String("headers")).toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (!IsAuthorization(it.key().toUtf8()))
                headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        auto transfer = std::make_shared<Transfer>();
        transfer->Operation = std::make_shared<DownloadOperation>(
            guid, entry.value(QLatin1String("group")).toString(), source, resultFile, std::move(headers));
        transfer->Total = entry.value(QLatin1String("total")).toVariant().toLongLong();
        transfer->Validator = entry.value(QLatin1String("validator")).toString().toLatin1();
        // The file tells how much arrived, since the journal does not record it. A missing file
        // has size 0.
        transfer->Received = QFileInfo(resultFile).size();
        transfer->Operation->Report({transfer->Received, transfer->Total, TransferStatus::Paused});
        _transfers.insert(guid, transfer);
        _order.append(guid);
    }
}

void TransferService::SaveJournal()
{
    // Many changes come together (a folder of pages starting): one write a little later.
    if (_journalDue)
        return;
    _journalDue = true;
    QTimer::singleShot(JournalDelayMs, this, [this] { WriteJournalNow(); });
}

void TransferService::WriteJournalNow()
{
    if (!_journalDue)
        return;
    // Cleared before the text is built, so a change made from now on schedules a write of its own.
    _journalDue = false;
    auto write = [](std::shared_ptr<JournalFile> journal, uint64_t sequence, QByteArray text) {
        journal->Write(sequence, text);
    };
    // The text is built here because the transfers are not locked for the pool, which gets only
    // finished bytes. The journal goes along as a shared_ptr and so outlives the service if need
    // be.
    ThreadHelper::FireAndForget(ThreadHelper::RunOnPool(write, _journal, ++_journalSequence, JournalText()),
                                "writing the transfer journal");
}

// Writes the transfers in _order, which LoadJournal restores. The bearer token is left out, so it
// never reaches the disk this way.
QByteArray TransferService::JournalText() const
{
    QJsonArray entries;
    for (const QUuid& guid : _order) {
        const auto& transfer = _transfers.value(guid);
        const auto& operation = transfer->Operation;
        QJsonObject headers;
        for (const auto& header : operation->Headers())
            headers.insert(QString::fromUtf8(header.first), QString::fromUtf8(header.second));
        QJsonObject entry;
        entry.insert(QLatin1String("guid"), guid.toString(QUuid::WithoutBraces));
        entry.insert(QLatin1String("group"), operation->Group());
        entry.insert(QLatin1String("source"), operation->Source().toString(QUrl::FullyEncoded));
        entry.insert(QLatin1String("resultFile"), operation->ResultFile());
        entry.insert(QLatin1String("headers"), headers);
        // Kept as a string because a JSON number is commonly read as a double, which is exact only
        // up to 2^53.
        entry.insert(QLatin1String("total"), QString::number(transfer->Total));
        entry.insert(QLatin1String("validator"), QString::fromLatin1(transfer->Validator));
        entries.append(entry);
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

} // namespace Quillbeck::Vellix::Platform
