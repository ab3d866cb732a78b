// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/uploadsession.h"

#include "gnutella/protocol/base32.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>

namespace gnutella {

namespace {
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kMaxQueued = 256 * 1024;
constexpr qsizetype kMaxPending = 64 * 1024;
// Answers unsent beyond this: no further request is read until they have gone out.
constexpr qint64 kMaxUnsentAnswers = 16 * 1024;
constexpr int kClosingMs = 10000;
} // namespace

UploadSession::UploadSession(QTcpSocket* socket, const SharedIndex& shares, Settings settings,
                             QObject* parent)
    : QObject(parent), m_socket(socket), m_shares(shares), m_settings(std::move(settings))
{
    m_socket->setParent(this);
    // What the downloader sends while we do not read it waits in the kernel, not with us.
    m_socket->setReadBufferSize(kMaxPending);
    connect(m_socket, &QTcpSocket::readyRead, this, &UploadSession::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { m_windowBytes += bytes; });
    connect(m_socket, &QTcpSocket::bytesWritten, this, &UploadSession::sendBody);
    m_rateWindow.setInterval(m_settings.rateWindowMilliseconds);
    connect(&m_rateWindow, &QTimer::timeout, this, &UploadSession::checkRate);
    // What the kernels' buffers take at once when a slot is granted is not the downloader reading.
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, [this] { m_windowBytes = 0; });
    connect(m_socket, &QTcpSocket::disconnected, this, &UploadSession::end);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &UploadSession::end);
    m_idle.start(m_settings.idleMilliseconds);
    m_throttle.setSingleShot(true);
    m_throttle.setTimerType(Qt::PreciseTimer); // a late wake-up is bandwidth lost for good
    connect(&m_throttle, &QTimer::timeout, this, &UploadSession::sendBody);
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &UploadSession::readRequests);
}

UploadSession::~UploadSession()
{
    setLimited(false);
    if (m_settings.uploadSlots) {
        m_settings.uploadSlots->leave(this);
        if (m_holdsSlot)
            m_settings.uploadSlots->give(this);
    }
}

void UploadSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_idle.stop();
    if (m_settings.uploadSlots) {
        m_settings.uploadSlots->leave(this);
        if (m_holdsSlot)
            m_settings.uploadSlots->give(this);
    }
    m_holdsSlot = false;
    m_rateWindow.stop();
    m_settle.stop();
    m_throttle.stop();
    setLimited(false);
    // What is written still goes out before the session is let go (a last answer, such as a
    // 400), unless the downloader will not take it.
    connect(m_socket, &QTcpSocket::disconnected, this, &UploadSession::release);
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        release();
        return;
    }
    m_idle.disconnect();
    connect(&m_idle, &QTimer::timeout, this, [this] {
        m_socket->abort();
        release();
    });
    m_idle.start(kClosingMs);
}

void UploadSession::checkRate()
{
    // A slot is for taking a file, not for holding: one that stays too slow goes to the next.
    if (m_holdsSlot && m_windowBytes < qint64(m_settings.rateFloorBytesPerSecond) * m_countedMs / 1000) {
        if (m_settings.uploadSlots)
            m_settings.uploadSlots->takeBackForSlowness(this);
        // What is still unsent would go out at the same crawl: the connection goes at once.
        m_socket->abort();
        end();
        return;
    }
    m_windowBytes = 0;
    m_countedMs = m_settings.rateWindowMilliseconds;
}

void UploadSession::setLimited(bool on)
{
    if (!m_settings.rateLimiter || on == m_limited)
        return;
    m_limited = on;
    if (on)
        m_settings.rateLimiter->join(this);
    else
        m_settings.rateLimiter->leave(this);
}

void UploadSession::release()
{
    if (m_released)
        return;
    m_released = true;
    emit finished();
}

void UploadSession::readRequests()
{
    if (m_ended || m_socket->bytesToWrite() > kMaxUnsentAnswers)
        return; // taken up again once the answers have gone out
    m_pending += m_socket->readAll();
    // A downloader that sends far ahead of what it is served is not waited for.
    if (m_pending.size() > kMaxPending) {
        end();
        return;
    }
    // A new request is answered only when the body before it has gone out.
    while (!m_ended && m_remaining == 0 && !m_pending.isEmpty() && m_socket->bytesToWrite() <= kMaxUnsentAnswers) {
        HttpHead head;
        QByteArray rest;
        const auto result = m_reader.feed(m_pending, head, rest);
        m_pending.clear();
        if (result == HttpHeadReader::Result::Broken) {
            end();
            return;
        }
        if (result == HttpHeadReader::Result::NeedMore)
            return;
        m_pending = rest;
        m_idle.start(m_settings.idleMilliseconds);
        answer(head);
    }
}

QByteArray UploadSession::head(int status, const char* text, const QByteArray& headers) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\n";
    head += "Server: " + m_settings.server + "\r\n" + headers;
    if (status >= 300)
        head += "Content-Length: 0\r\n";
    if (!m_keepAlive)
        head += "Connection: close\r\n";
    return head + "\r\n";
}

void UploadSession::reply(int status, const char* text, const QByteArray& headers)
{
    m_socket->write(head(status, text, headers));
}

bool UploadSession::turnTls(const HttpHead& request)
{
    // Bytes already read past the request would be the TLS handshake's, which only the socket
    // may read.
    if (!m_settings.upgradeToTls || !m_keepAlive || !AsksTlsUpgrade(request) || !m_pending.isEmpty() ||
        m_socket->bytesAvailable() > 0 ||
        !m_settings.upgradeToTls(*m_socket, head(101, "Switching Protocols",
                                                 "Upgrade: TLS/1.0, HTTP/1.1\r\nConnection: Upgrade\r\n")))
        return false;
    auto* tls = qobject_cast<QSslSocket*>(m_socket);
    const auto broken = connect(tls, &QSslSocket::errorOccurred, this, [this] {
        m_socket->abort();
        end();
    });
    connect(tls, &QSslSocket::encrypted, this, [this, broken, request] {
        disconnect(broken);
        answer(request);
    });
    return true;
}

bool UploadSession::queue(const QByteArray& headers)
{
    // Asking again well before the time given is flooding: the place is lost with the connection.
    if (m_queued.isValid() && m_queued.elapsed() < (m_settings.pollMinSeconds - 1) * 1000LL) {
        end();
        return true;
    }
    const int place = m_settings.uploadSlots->wait(this, m_socket->peerAddress().toIPv4Address());
    if (place == 0)
        return false;
    reply(503, "Queued",
          headers + "X-Queue: position=" + QByteArray::number(place) +
              ",length=" + QByteArray::number(m_settings.uploadSlots->waiting()) +
              ",limit=" + QByteArray::number(m_settings.uploadSlots->count()) +
              ",pollMin=" + QByteArray::number(m_settings.pollMinSeconds) +
              ",pollMax=" + QByteArray::number(m_settings.pollMaxSeconds) + "\r\n");
    m_queued.start();
    // Not back in time: the place goes.
    m_idle.start(m_settings.pollMaxSeconds * 1000);
    return true;
}

void UploadSession::serveBrowse(bool head, const HttpHead& request)
{
    const QList<QByteArray> encodings = request.header("Accept-Encoding").toLower().split(',');
    const bool deflate = std::any_of(encodings.begin(), encodings.end(),
                                     [](const QByteArray& e) { return e.trimmed() == "deflate"; });
    const auto body = m_settings.browse(m_socket->peerAddress().toIPv4Address(), deflate);
    if (!body) {
        reply(503, "Busy", "Retry-After: 60\r\n");
        return;
    }
    reply(200, "OK",
          "Content-Type: application/x-gnutella-packets\r\nContent-Length: " + QByteArray::number(body->size()) +
              "\r\n" + (deflate ? "Content-Encoding: deflate\r\n" : ""));
    if (!head)
        m_socket->write(*body);
}

void UploadSession::answer(const HttpHead& request)
{
    const QList<QByteArray> words = request.startLine.split(' ');
    const bool head = words.value(0) == "HEAD";
    const QByteArray version = words.value(2);
    m_keepAlive = version == "HTTP/1.1" ? request.header("Connection").toLower() != "close"
                                        : request.header("Connection").toLower() == "keep-alive";
    if (words.size() != 3 || (!head && words[0] != "GET") || !version.startsWith("HTTP/1.")) {
        m_keepAlive = false;
        reply(400, "Bad Request");
        end();
        return;
    }
    if (turnTls(request))
        return;
    const QByteArray target = words[1];
    if (target == "/" && m_settings.browse &&
        request.header("Accept").toLower().contains("application/x-gnutella-packets")) {
        serveBrowse(head, request);
        return;
    }
    if (target.startsWith("/uri-res/N2X?")) {
        serveTree(head, m_shares.byUrn(target.mid(13).split(';').front()));
        return;
    }
    const SharedIndex::File* file = nullptr;
    if (target.startsWith("/uri-res/N2R?")) {
        file = m_shares.byUrn(target.mid(13));
    } else if (target.startsWith("/get/")) {
        const QByteArray rest = target.mid(5);
        bool ok = false;
        const uint index = rest.left(rest.indexOf('/')).toUInt(&ok);
        if (ok)
            file = m_shares.byIndex(index);
    }
    if (!file) {
        reply(404, "Not Found");
        return;
    }
    const auto range = request.header("Range").isEmpty()
                           ? std::optional<ByteRange>(ByteRange{0, int64_t(file->size) - 1})
                           : ParseRange(request.header("Range"), file->size);
    QByteArray urn = "X-Gnutella-Content-URN: " + file->sha1Urn + "\r\n";
    // Where the file's Tiger tree is, so a downloader can check each part as it comes.
    if (!file->thex.isEmpty())
        urn += "X-Thex-URI: /uri-res/N2X?" + file->sha1Urn + ';' + Base32Encode(file->tigerRoot) + "\r\n";
    if (!range || file->size == 0) {
        reply(416, "Requested Range Not Satisfiable",
              urn + "Content-Range: bytes */" + QByteArray::number(file->size) + "\r\n");
        return;
    }
    if (!head && !m_holdsSlot && m_settings.uploadSlots) {
        if (!m_settings.uploadSlots->take(this, m_socket->peerAddress().toIPv4Address())) {
            if (request.header("X-Queue").isEmpty() || !m_keepAlive || !queue(urn))
                reply(503, "Busy", urn + "Retry-After: 30\r\n");
            return;
        }
        m_holdsSlot = true;
        m_windowBytes = 0;
        m_rateWindow.start();
        const int settleMs = m_settings.rateWindowMilliseconds / 10;
        m_settle.start(settleMs);
        m_countedMs = m_settings.rateWindowMilliseconds - settleMs;
    }
    m_file.close();
    if (!file->open(m_file) || !m_file.seek(range->first)) {
        reply(404, "Not Found");
        return;
    }
    const bool partial = !request.header("Range").isEmpty();
    QByteArray headers = urn + "Accept-Ranges: bytes\r\nContent-Type: application/octet-stream\r\n" +
                         "Content-Length: " + QByteArray::number(range->length()) + "\r\n";
    if (partial)
        headers += "Content-Range: bytes " + QByteArray::number(range->first) + '-' +
                   QByteArray::number(range->last) + '/' + QByteArray::number(file->size) + "\r\n";
    reply(partial ? 206 : 200, partial ? "Partial Content" : "OK", headers);
    m_remaining = head ? 0 : range->length();
    sendBody();
}

void UploadSession::serveTree(bool head, const SharedIndex::File* file)
{
    if (!file || file->thex.isEmpty()) {
        reply(404, "Not Found");
        return;
    }
    // A small answer from memory: it takes no upload slot.
    reply(200, "OK", "X-Gnutella-Content-URN: " + file->sha1Urn + "\r\nContent-Type: application/dime\r\n" +
                         "Content-Length: " + QByteArray::number(file->thex.size()) + "\r\n");
    if (!head)
        m_socket->write(file->thex);
    m_remaining = 0;
    sendBody();
}

void UploadSession::sendBody()
{
    if (m_ended)
        return;
    setLimited(m_remaining > 0);
    while (m_remaining > 0 && m_socket->bytesToWrite() < kMaxQueued) {
        qint64 allowed = std::min<qint64>(kChunk, m_remaining);
        if (m_limited) {
            allowed = m_settings.rateLimiter->grant(this, allowed);
            if (allowed == 0) {
                if (!m_throttle.isActive())
                    m_throttle.start(m_settings.rateLimiter->retryMs());
                return;
            }
        }
        const QByteArray piece = m_file.read(allowed);
        if (piece.isEmpty()) {
            end(); // the file shrank under us
            return;
        }
        m_socket->write(piece);
        m_remaining -= piece.size();
        if (!std::exchange(m_served, true))
            emit served();
        // A body on its way is not idleness, however long a slow downloader or the bandwidth
        // limit makes it take.
        m_idle.start(m_settings.idleMilliseconds);
    }
    if (m_remaining == 0) {
        setLimited(false);
        m_idle.start(m_settings.idleMilliseconds);
        if (!m_keepAlive && m_socket->bytesToWrite() == 0)
            end();
        else if (!m_pending.isEmpty() || m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &UploadSession::readRequests);
    }
}

} // namespace gnutella
