// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/sharedindex.h"
#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/ratelimiter.h"
#include "gnutella/transfer/uploadslots.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class QTcpSocket;

namespace gnutella {

// Serves shared files to one downloader over HTTP/1.1: GET and HEAD of
// /uri-res/N2R?urn:sha1:... and /get/<index>/<name>, one byte range a request, several requests
// a connection; and each file's Tiger tree at /uri-res/N2X?urn:sha1:..., which answers name
// in X-Thex-URI. While no upload slot is free it answers 503: with its place in the line
// ("X-Queue") to a downloader that said it can wait and keeps the connection, with Retry-After
// to others. Requests that arrive while answers are still unsent wait unread, so a downloader
// that never reads cannot pile answers up, and what is waiting to be sent stays bounded. A request
// that proposes to go on in TLS ("Upgrade: TLS/1.0") is answered "101 Switching Protocols" where
// TLS may be spoken: the downloader's TLS handshake follows, and the request is answered inside
// TLS, as is all that follows on the connection.
class UploadSession final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QByteArray server = "Tavrin/1.0.0";
        int idleMilliseconds = 60000;
        // Shared by the node's sessions; none: every request is served.
        UploadSlots* uploadSlots = nullptr;
        // The upload bandwidth all the node's sessions share while they send a file; none: no
        // limit.
        RateLimiter* rateLimiter = nullptr;
        // When a downloader in line is to ask again.
        int pollMinSeconds = 10;
        int pollMaxSeconds = 60;
        // A downloader that holds a slot and takes less than this many bytes a second over a
        // whole window (the first tenth of its first one left out) loses the slot with its
        // connection, and its address rests before it gets another.
        int rateFloorBytesPerSecond = 1024;
        int rateWindowMilliseconds = 20000;
        // The answer to a browse request of a host at this address: query-hit messages of
        // every shared file (deflated when asked), or nothing when that host may not browse now.
        std::function<std::optional<QByteArray>(uint32_t ip, bool deflate)> browse = {};
        // Writes the agreement to go on in TLS and starts the server's TLS handshake on the
        // connection; false, and nothing written, when TLS is not spoken there now. None: never.
        std::function<bool(QTcpSocket& socket, const QByteArray& agreement)> upgradeToTls = {};
    };

    UploadSession(QTcpSocket* socket, const SharedIndex& shares, Settings settings,
                  QObject* parent = nullptr);
    ~UploadSession() override;

signals:
    // The first bytes of a shared file went out on the connection: the downloader takes the file,
    // not merely asks about it (a HEAD, a range past the end, a refusal, a tree).
    void served();
    void finished();

private:
    void readRequests();
    void answer(const HttpHead& request);
    void sendBody();
    // Answers a request for a file's Tiger tree (THEX).
    void serveTree(bool head, const SharedIndex::File* file);
    // Answers a browse request ("GET /" asking for query-hit packets).
    void serveBrowse(bool head, const HttpHead& request);
    // Turns the connection to TLS where the request proposes it and TLS is spoken; the request
    // is answered once the TLS handshake is done. False: it is answered at once, in plain.
    bool turnTls(const HttpHead& request);
    QByteArray head(int status, const char* text, const QByteArray& headers = {}) const;
    void reply(int status, const char* text, const QByteArray& headers = {});
    // Keeps the downloader's place in line and tells it; false when the line is full.
    bool queue(const QByteArray& headers);
    void end();
    void release();
    void checkRate();
    // Takes part in the shared bandwidth while a file body is being sent.
    void setLimited(bool on);

    QTcpSocket* m_socket;
    const SharedIndex& m_shares;
    Settings m_settings;
    HttpHeadReader m_reader;
    QByteArray m_pending;
    QFile m_file;
    int64_t m_remaining = 0;
    bool m_keepAlive = true;
    bool m_holdsSlot = false;
    bool m_ended = false;
    bool m_released = false; // finished() was emitted
    bool m_served = false;   // served() was emitted
    QTimer m_idle;
    QElapsedTimer m_queued; // since the downloader was last told its place
    QTimer m_rateWindow;
    QTimer m_settle; // the start of a slot's first window, which does not count
    int m_countedMs = 0; // of the current window
    QTimer m_throttle; // the bandwidth limit holds the body back until it fires
    bool m_limited = false;
    qint64 m_windowBytes = 0; // handed to the connection in the current window
};

} // namespace gnutella
