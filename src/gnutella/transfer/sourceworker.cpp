// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/sourceworker.h"

#include "gnutella/net/addresspolicy.h"
#include "gnutella/net/dialling.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/transfer/sourceanswer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <utility>

namespace gnutella {

namespace {
constexpr qint64 kReadBuffer = 256 * 1024;
// Read blocks a worker keeps: enough for those the hashers still hold while the socket is read
// into another.
constexpr int kReadBlocks = 8;
constexpr int kMostAlternates = 20;    // read from one answer
constexpr int kMostRun = 16;           // chunks in one request
constexpr qint64 kRunMs = 250;         // a run should take about this long at the source's pace
// However soon a source's queue asks to hear from us again, we ask no sooner than this; a source
// whose window lies below it is asked less and less often, up to the longest backoff.
constexpr int kShortestQueuePoll = 5;    // seconds
constexpr int kLongestQueueBackoff = 120; // seconds
// The run length a connection handed over had reached: the next download on it asks as much at
// once, as its pace is known already.
constexpr const char* kRunLengthProperty = "runLength";
constexpr qint64 kHeadPiece = 4096; // bytes read at a time until an answer's head is whole
// How long a source waits to be asked again after its worker ended without the run: its answer
// could not be read or did not fit the request; it answered with a status we do not take; it
// let the deadline pass; the connection broke, or closed in the middle of an answer.
constexpr qint64 kUnreadableWaitMs = 300000;
constexpr qint64 kUnknownStatusWaitMs = 120000;
constexpr qint64 kDeadlineWaitMs = 60000;
constexpr qint64 kDroppedWaitMs = 30000;
} // namespace

SourceWorker::SourceWorker(const Transfer& transfer, int source, QByteArray userAgent, int deadlineMs,
                           Callbacks callbacks, QTcpSocket* connected, QObject* parent)
    : QObject(parent), m_socket(connected), m_source(source), m_urn(transfer.urn),
      m_tigerRoot(transfer.tigerRoot), m_index(transfer.sources[size_t(source)].index),
      m_name(transfer.sources[size_t(source)].name),
      m_byName(transfer.urn.isEmpty() || transfer.sources[size_t(source)].byName),
      m_userAgent(std::move(userAgent)), m_callbacks(std::move(callbacks)), m_size(transfer.size),
      m_deadlineMs(deadlineMs), m_blocks(kReadBlocks, kReadBuffer)
{
    const TransferSource& named = transfer.sources[size_t(source)];
    const bool dialled = !connected && MayConnectToSource(named.address);
    if (dialled && m_callbacks.dial)
        m_socket = m_callbacks.dial(named.address);
    else if (!connected)
        m_socket = new QTcpSocket;
    m_socket->setParent(this);
    // A bounded read buffer lets the bandwidth limit slow the sender down.
    m_socket->setReadBufferSize(kReadBuffer);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { broke(m_connected ? Outcome::Failed : Outcome::Unreachable, kDeadlineWaitMs); });
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        m_queued = false;
        requestNext();
    });
    m_throttle.setSingleShot(true);
    // A late wake-up is bandwidth lost for good.
    m_throttle.setTimerType(Qt::PreciseTimer);
    connect(&m_throttle, &QTimer::timeout, this, &SourceWorker::readAfterHold);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connected = true;
        requestNext();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &SourceWorker::readBytes);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->error() == QAbstractSocket::RemoteHostClosedError && !InTlsHandshake(*m_socket)) {
            // What arrived before the close is still read, at the pace the limit allows.
            m_closing = true;
            readBytes();
            return;
        }
        broke(m_connected ? Outcome::Failed : Outcome::Unreachable, kDroppedWaitMs);
    });
    m_timeout.start(m_deadlineMs);
    if (connected) {
        m_connected = true;
        m_handedOver = connected->property(kRunLengthProperty).isValid();
        m_runLength = std::clamp(connected->property(kRunLengthProperty).toInt(), 1, kMostRun);
        QTimer::singleShot(0, this, &SourceWorker::requestNext);
        return;
    }
    if (!dialled) {
        // Never dialled: a host known by its servent GUID may still be pushed, any other is gone.
        const Outcome outcome = named.serventGuid.size() == 16 ? Outcome::Unreachable : Outcome::Gone;
        QTimer::singleShot(0, this, [this, outcome] { finish(outcome, 0); });
        return;
    }
    if (!m_callbacks.dial)
        m_socket->connectToHost(QHostAddress(named.address.ip), named.address.port);
}

void SourceWorker::broke(Outcome outcome, qint64 retryAfterMs)
{
    if (m_connected && InTlsHandshake(*m_socket))
        finish(Outcome::PlainAgain);
    else
        finish(outcome, retryAfterMs);
}

SourceWorker::~SourceWorker() = default;

void SourceWorker::stop()
{
    giveBackRun();
    m_done = true;
    if (m_socket)
        m_socket->abort();
}

void SourceWorker::readOn()
{
    if (!m_throttle.isActive())
        return;
    m_throttle.stop();
    readAfterHold();
}

void SourceWorker::readAfterHold()
{
    if (m_deadlineLeft >= 0) {
        m_timeout.start(m_deadlineLeft);
        m_deadlineLeft = -1;
    }
    readBytes();
}

void SourceWorker::giveBackRun()
{
    if (m_chunk >= 0 && m_callbacks.chunkEnded)
        for (int c = m_chunk; c <= m_lastChunk; ++c)
            m_callbacks.chunkEnded(c, false);
    m_chunk = -1;
    m_lastChunk = -1;
}

void SourceWorker::finish(Outcome outcome, qint64 retryAfterMs, bool passOn)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    m_throttle.stop();
    m_poll.stop();
    giveBackRun();
    if (!passOn || !passConnection())
        m_socket->abort();
    m_callbacks.finished(outcome, retryAfterMs);
}

bool SourceWorker::passConnection()
{
    // Only a connection with no answer under way and none announced to end.
    if (!m_callbacks.handOver || m_closing || m_closeAfter || m_queued || m_inBody ||
        m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        return false;
    m_socket->disconnect(this);
    m_socket->setParent(nullptr);
    m_socket->setProperty(kRunLengthProperty, m_runLength);
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    if (m_callbacks.handOver(socket))
        return true;
    m_socket = socket;
    m_socket->setParent(this);
    return false;
}

void SourceWorker::send(const QByteArray& target, const QByteArray& extraHeaders)
{
    QByteArray request = "GET " + target + " HTTP/1.1\r\n";
    request += "Host: " + m_socket->peerAddress().toString().toLatin1() + ':' +
               QByteArray::number(m_socket->peerPort()) + "\r\n";
    request += "User-Agent: " + m_userAgent + "\r\n";
    m_socket->write(request + extraHeaders + "\r\n");
    m_remaining = 0;
    m_inBody = false;
    m_deadlineLeft = -1;
    m_timeout.start(m_deadlineMs);
    m_runClock.start();
}

void SourceWorker::treeHead(const HttpHead& head, const QByteArray& rest)
{
    bool known = false;
    const qint64 length = head.header("Content-Length").toLongLong(&known);
    if (!known || length < 0 || length > ThexTree::MaxBytes) {
        // Where such an answer ends cannot be told, or it is more than any tree: the connection
        // is given up, not the source.
        finish(Outcome::Done);
        return;
    }
    m_treeFound = head.status() == 200;
    m_inBody = true;
    m_remaining = length;
    m_tree = rest.left(length);
    m_remaining -= m_tree.size();
    m_closeAfter = head.header("Connection").toLower() == "close" || head.startLine.startsWith("HTTP/1.0");
    if (m_remaining == 0)
        treeEnded();
}

void SourceWorker::treeEnded()
{
    m_fetchingTree = false;
    m_inBody = false;
    m_answered = true;
    const QByteArray tree = std::exchange(m_tree, QByteArray());
    if (m_treeFound && m_callbacks.treeArrived)
        m_callbacks.treeArrived(tree);
    if (m_closeAfter || m_closing)
        finish(Outcome::Done);
    else
        requestNext();
}

void SourceWorker::requestNext()
{
    if (m_done)
        return;
    if (m_callbacks.treeToFetch) {
        const QByteArray path = m_callbacks.treeToFetch();
        if (!path.isEmpty()) {
            m_fetchingTree = true;
            m_treeFound = false;
            send(path, "Connection: Keep-Alive\r\n");
            return;
        }
    }
    const auto [first_chunk, count] = m_callbacks.nextRun(m_runLength);
    if (first_chunk < 0) {
        finish(Outcome::Done, 0, true);
        return;
    }
    m_chunk = first_chunk;
    m_lastChunk = first_chunk + count - 1;
    const int64_t first = int64_t(m_chunk) * Transfer::ChunkSize + m_callbacks.alreadyHeld(m_chunk);
    const int64_t last = runLast();
    const QByteArray target =
        m_byName ? "/get/" + QByteArray::number(m_index) + '/' + QUrl::toPercentEncoding(m_name)
                 : "/uri-res/N2R?" + m_urn;
    QByteArray headers = "Range: bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last) + "\r\n";
    headers += "Connection: Keep-Alive\r\nX-Queue: 0.1\r\n";
    if (!m_urn.isEmpty())
        headers += "X-Gnutella-Content-URN: " + m_urn + "\r\n";
    send(target, headers);
    m_offset = first;
    m_runStart = first;
}

int64_t SourceWorker::runLast() const
{
    return std::min(int64_t(m_lastChunk + 1) * Transfer::ChunkSize, m_size) - 1;
}

bool SourceWorker::deliver(const QByteArray& bytes)
{
    if (!m_callbacks.write(m_offset, bytes))
        return false;
    m_offset += bytes.size();
    m_remaining -= bytes.size();
    while (m_chunk >= 0 && m_chunk <= m_lastChunk &&
           m_offset >= std::min(int64_t(m_chunk + 1) * Transfer::ChunkSize, m_size)) {
        m_callbacks.chunkEnded(m_chunk++, true);
        // Each chunk has its own deadline.
        if (m_timeout.isActive())
            m_timeout.start(m_deadlineMs);
        else if (m_deadlineLeft >= 0)
            m_deadlineLeft = m_deadlineMs;
    }
    return true;
}

QByteArray SourceWorker::readBody(qint64 size)
{
    QByteArray* block = m_blocks.take(size);
    if (!block)
        // Asked for all it holds, the socket hands over the block it read into rather than a copy.
        return m_socket->read(size);
    block->resize(std::max<qint64>(m_socket->read(block->data(), size), 0));
    return *block;
}

void SourceWorker::readBytes()
{
    readAvailable();
    // After the server closed: a server that closes between two answers simply does not keep
    // connections, and the next chunk comes on a new one; a close inside an answer is a failure.
    if (m_closing && !m_done && !m_throttle.isActive() && m_socket->bytesAvailable() == 0) {
        if (m_queued)
            finish(Outcome::Busy, kDroppedWaitMs); // the source let go of our place
        else if (!m_inBody && m_answered)
            finish(Outcome::Done);
        else if (!m_inBody && m_handedOver)
            // A host that keeps a connection for one file only: this one asks on a new one at once.
            finish(Outcome::Busy, 0);
        else
            finish(Outcome::Failed, kDroppedWaitMs);
    }
}

void SourceWorker::waitInQueue(const QueuePlace& place)
{
    // The place in the queue is this connection: the claimed chunks go back for other sources,
    // and the same request is made again once the source wants to hear from us.
    giveBackRun();
    m_timeout.stop();
    m_queued = true;
    m_queuePosition = place.position;
    ++m_queueAnswers;
    const qint64 earliest = qint64(std::max(place.pollMinSeconds, kShortestQueuePoll)) * 1000;
    const qint64 latest = qint64(place.pollMaxSeconds) * 1000;
    const int doublings = std::min(m_queueAnswers - 1, 5);
    const qint64 wait = latest >= earliest
                            ? std::min(earliest + 1000, latest)
                            : std::min(earliest << doublings, qint64(kLongestQueueBackoff) * 1000);
    m_poll.start(wait);
    m_nextTryAt = QDateTime::currentMSecsSinceEpoch() + wait;
}

void SourceWorker::readAvailable()
{
    while (!m_done && m_socket->bytesAvailable() > 0) {
        if (m_queued)
            // The body of the queued answer, if any, says nothing we need.
            m_socket->skip(m_socket->bytesAvailable());
        else if (!m_inBody)
            readHead();
        else if (m_fetchingTree)
            readTreeBody();
        else if (!readFileBody())
            return;
    }
}

void SourceWorker::readHead()
{
    HttpHead head;
    QByteArray rest;
    const auto result = m_reader.feed(m_socket->read(kHeadPiece), head, rest);
    if (result == HttpHeadReader::Result::Broken)
        finish(Outcome::Failed, kUnreadableWaitMs);
    if (result != HttpHeadReader::Result::Complete)
        return;
    takeAlternates(head);
    if (m_fetchingTree)
        treeHead(head, rest);
    else
        fileHead(head, rest);
}

void SourceWorker::takeAlternates(const HttpHead& head)
{
    // Other hosts a source names are asked only where a stranger's word may send us.
    QList<HostAddress> alternates = ParseTryHosts(head.header("X-Alt"), kMostAlternates);
    alternates.removeIf([own = m_socket->localAddress().toIPv4Address()](const HostAddress& host) {
        return !MayConnectOnPeersWord(host, own);
    });
    if (!alternates.isEmpty() && m_callbacks.alternates)
        m_callbacks.alternates(alternates);
}

void SourceWorker::fileHead(const HttpHead& head, const QByteArray& rest)
{
    const SourceAnswer answer(head);
    // Whatever range it names, such an answer is another file's: none of its bytes are taken.
    if (answer.namesAnotherFile(m_urn)) {
        finish(Outcome::WrongFile);
        return;
    }
    if (answer.busy()) {
        queueOrBusy(answer);
        return;
    }
    if (answer.notFound()) {
        finish(m_byName ? Outcome::Gone : Outcome::UnknownUrn);
        return;
    }
    if (!servesRun(answer))
        return;
    offerTree(head);
    m_inBody = true;
    m_served = true;
    m_queueAnswers = 0;
    m_remaining = runLast() - m_runStart + 1;
    m_closeAfter = answer.closesAfter(runLast(), m_size);
    // Body bytes that came with the head.
    if (!rest.isEmpty() && !deliver(rest.left(m_remaining))) {
        finish(Outcome::Failed);
        return;
    }
    if (m_remaining == 0)
        runEnded();
}

void SourceWorker::queueOrBusy(const SourceAnswer& answer)
{
    if (const auto place = answer.queuePlace(m_closing))
        waitInQueue(*place);
    else
        finish(Outcome::Busy, answer.busyWaitMs());
}

bool SourceWorker::servesRun(const SourceAnswer& answer)
{
    if (!answer.sendsFile()) {
        finish(Outcome::Failed, kUnknownStatusWaitMs);
        return false;
    }
    if (!answer.fitsRun(m_runStart, runLast(), m_size)) {
        finish(Outcome::Failed, kUnreadableWaitMs);
        return false;
    }
    return true;
}

void SourceWorker::offerTree(const HttpHead& head)
{
    if (m_treeOffered || !m_callbacks.treeOffered)
        return;
    const QByteArray path = ParseThexUri(head.header("X-Thex-URI"), m_tigerRoot);
    if (path.isEmpty())
        return;
    m_treeOffered = true;
    m_callbacks.treeOffered(path);
}

void SourceWorker::readTreeBody()
{
    const QByteArray got = m_socket->read(std::min<qint64>(m_remaining, m_socket->bytesAvailable()));
    if (got.isEmpty()) {
        finish(Outcome::Failed, kDroppedWaitMs);
        return;
    }
    m_tree += got;
    m_remaining -= got.size();
    if (m_remaining == 0)
        treeEnded();
}

bool SourceWorker::readFileBody()
{
    const qint64 allowed = m_callbacks.allowance(std::min<qint64>(m_remaining, m_socket->bytesAvailable()));
    if (allowed <= 0) {
        holdBack();
        return false;
    }
    const QByteArray got = readBody(allowed);
    if (got.isEmpty() || !deliver(got))
        finish(Outcome::Failed);
    else if (m_remaining == 0)
        runEnded();
    return true;
}

void SourceWorker::holdBack()
{
    // The deadline stands still while the limit holds the worker back.
    if (m_timeout.isActive()) {
        m_deadlineLeft = m_timeout.remainingTime();
        m_timeout.stop();
    }
    m_throttle.start(m_callbacks.heldBackMs());
}

void SourceWorker::runEnded()
{
    // The next run is as long as this source delivers in about a quarter second.
    const qint64 nanoseconds = std::max<qint64>(m_runClock.nsecsElapsed(), 1);
    m_runLength = int(std::clamp<int64_t>(
        (m_offset - m_runStart) * kRunMs * 1000000 / nanoseconds / Transfer::ChunkSize, 1, kMostRun));
    m_chunk = -1;
    m_lastChunk = -1;
    m_inBody = false;
    m_answered = true;
    if (m_closeAfter || m_closing)
        finish(Outcome::Done);
    else
        requestNext();
}

} // namespace gnutella
