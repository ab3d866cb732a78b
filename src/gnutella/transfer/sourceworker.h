// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/readblockpool.h"
#include "gnutella/transfer/transfer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace gnutella {

class SourceAnswer;

// Fetches chunks of one download from one source over HTTP/1.1 on one kept-alive connection,
// a run of neighbouring chunks a request. A fast source asks for longer runs, which spares the
// round trip between requests; a slow one asks for one chunk at a time. The manager hands it
// the runs and takes its outcome. Where the source names the file's Tiger tree and the manager
// wants it, the tree is asked for before the next run.
class SourceWorker final : public QObject {
    Q_OBJECT
public:
    // Unreachable: no connection could be made at all. UnknownUrn: the source does not know the
    // file by its urn, and may by its index and name. BadData: a chunk it sent proved wrong.
    // WrongFile: its answer named another file's SHA-1. PlainAgain: dialled over TLS, the source
    // broke the connection inside the TLS handshake, so it does not take TLS: it is dialled again
    // in plain.
    enum class Outcome { Done, Busy, Gone, Failed, Unreachable, UnknownUrn, BadData, WrongFile, PlainAgain };

    struct Callbacks {
        // A socket connecting to the source (over TLS where the host takes it); none: plain.
        std::function<QTcpSocket*(const HostAddress& host)> dial;
        // Claims the next run of at most `most` neighbouring chunks: its first chunk (-1 when
        // nothing is left) and its length.
        std::function<std::pair<int, int>(int most)> nextRun;
        // Bytes of a chunk already on disk from its start: a run asks from there on.
        std::function<int64_t(int chunk)> alreadyHeld;
        // Bytes the bandwidth limit lets through now (at most wanted).
        std::function<qint64(qint64 wanted)> allowance;
        // Milliseconds until the limit may let bytes through again, after it let none.
        std::function<int()> heldBackMs;
        // Bytes of the file at an offset; false when they cannot be written.
        std::function<bool(int64_t offset, const QByteArray& bytes)> write;
        // A chunk of the run was written whole, or given back.
        std::function<void(int chunk, bool whole)> chunkEnded;
        std::function<void(Outcome outcome, qint64 retryAfterMs)> finished;
        // Other hosts the source says have the file ("X-Alt").
        std::function<void(const QList<HostAddress>& hosts)> alternates;
        // The source serves the file's Tiger tree at this path ("X-Thex-URI", naming the root the
        // download knows).
        std::function<void(const QByteArray& path)> treeOffered;
        // The path of the tree to ask this source for before the next run, or empty.
        std::function<QByteArray()> treeToFetch;
        // The tree's bytes (a THEX message, at most ThexTree::MaxBytes), as the source sent them.
        std::function<void(const QByteArray& thex)> treeArrived;
        // The download wants nothing more from the source while the connection is still good to
        // ask on: another download from the same host may take it and ask at once, where a new
        // connection would wait its turn in the host's queue. False: nobody took it.
        std::function<bool(QTcpSocket* socket)> handOver;
    };

    // A source that takes longer than deadlineMs over a chunk (a dead or trickling source) gives
    // the chunk back; time the bandwidth limit holds the worker back does not count.
    // A connected socket (one a pushed source opened to us) is taken and used at once.
    SourceWorker(const Transfer& transfer, int source, QByteArray userAgent, int deadlineMs,
                 Callbacks callbacks, QTcpSocket* connected = nullptr, QObject* parent = nullptr);
    ~SourceWorker() override;

    int source() const { return m_source; }
    // Waiting in the source's queue; the place it gave (0 when it did not say) and when the
    // worker asks again (milliseconds since 1970, UTC).
    bool queued() const { return m_queued; }
    // The source sends this connection a file, rather than making it wait or not answering yet.
    bool serving() const { return m_served && !m_queued; }
    int queuePosition() const { return m_queuePosition; }
    qint64 nextTryAt() const { return m_nextTryAt; }
    void stop();
    // Reads on at once if the worker was held back (by the bandwidth limit or the hashers), as
    // what held it back may have let go.
    void readOn();

private:
    // The hold is over: the deadline runs again, and what waits is read.
    void readAfterHold();
    void requestNext();
    // Sends a request; the answer is awaited within the deadline.
    void send(const QByteArray& target, const QByteArray& extraHeaders);
    // Reads the head of an answer to a tree request.
    void treeHead(const HttpHead& head, const QByteArray& rest);
    // Hands over the tree that came, and goes on.
    void treeEnded();
    void readBytes();
    // Reads what the socket holds, as far as the limit lets it, one step at a time.
    void readAvailable();
    // Reads on in the head of an answer, and acts on it once it is whole.
    void readHead();
    // Hosts the answer names as having the file.
    void takeAlternates(const HttpHead& head);
    // The head of an answer to a request for a run: the run's bytes follow, or the worker waits
    // in the source's queue or finishes.
    void fileHead(const HttpHead& head, const QByteArray& rest);
    // A 503: a place in the source's queue, or a busy source to ask again later.
    void queueOrBusy(const SourceAnswer& answer);
    // The answer serves the run asked for; otherwise the worker finishes.
    bool servesRun(const SourceAnswer& answer);
    // Passes on the Tiger tree the source names, once.
    void offerTree(const HttpHead& head);
    void readTreeBody();
    // Reads the run's bytes as far as the limit lets it; false when it held the worker back.
    bool readFileBody();
    // The limit or the hashers let nothing through: reading waits, and the deadline with it.
    void holdBack();
    // The run's last byte came: the next request, or the end.
    void runEnded();
    // The last byte of the run asked for.
    int64_t runLast() const;
    // passOn: the connection may go to another download from the host instead of being closed.
    void finish(Outcome outcome, qint64 retryAfterMs = 0, bool passOn = false);
    // Lets go of a connection that is between answers to whoever takes it; false when kept.
    bool passConnection();
    // Writes body bytes and hands over every chunk they complete; false when writing failed.
    bool deliver(const QByteArray& bytes);
    // Up to size body bytes from the socket, copied into a block of the worker's own where one is
    // free: its pages are touched again and again, where each block the socket reads into comes
    // new from the heap, often as pages the process faults in afresh.
    QByteArray readBody(qint64 size);
    void giveBackRun();
    // The source put us in its queue: ask again on this connection when it says.
    void waitInQueue(const QueuePlace& place);
    // The connection broke or stalled: how the worker ends. A TLS handshake that did not finish
    // ends it for a plain dial at once.
    void broke(Outcome outcome, qint64 retryAfterMs);

    QTcpSocket* m_socket; // null once handed over
    int m_source;
    QByteArray m_urn;
    QByteArray m_tigerRoot;
    uint32_t m_index;
    QString m_name;
    bool m_byName; // requests name the file by index and name instead of by urn
    QByteArray m_userAgent;
    Callbacks m_callbacks;
    int64_t m_size;
    int m_deadlineMs;
    int m_deadlineLeft = -1; // what was left of the deadline when the limit held the worker back
    int m_chunk = -1;     // the chunk being filled, -1 between runs
    int m_lastChunk = -1; // the run's last chunk
    int m_runLength = 1;  // chunks to ask for next time
    QElapsedTimer m_runClock;
    int64_t m_offset = 0;    // where the next body byte goes
    int64_t m_runStart = 0;
    int64_t m_remaining = 0; // body bytes still expected
    bool m_inBody = false;
    bool m_done = false;
    bool m_connected = false;
    bool m_queued = false; // waiting in the source's queue
    int m_queueAnswers = 0; // queue answers in a row, without a chunk served between them
    int m_queuePosition = 0;
    qint64 m_nextTryAt = 0;
    bool m_answered = false;  // a whole answer came on this connection
    bool m_handedOver = false; // the connection served another download before
    bool m_served = false;    // a part of the file came on this connection
    bool m_closeAfter = false; // the server closes after this answer
    bool m_closing = false;    // the server has closed; what it sent is still being read
    bool m_fetchingTree = false; // the answer awaited or being read is the tree's
    bool m_treeFound = false;    // the tree came with status 200
    bool m_treeOffered = false;  // the source's X-Thex-URI was passed on
    QByteArray m_tree;
    HttpHeadReader m_reader;
    ReadBlockPool m_blocks;
    QTimer m_timeout;
    QTimer m_throttle;
    QTimer m_poll; // when to ask again while queued
};

} // namespace gnutella
