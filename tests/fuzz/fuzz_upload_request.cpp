// SPDX-License-Identifier: GPL-3.0-or-later
// What a downloader sends to an upload connection: request lines with their paths
// (/get/N/name, /uri-res/N2R?urn), headers and ranges, proposals to go on in TLS, one request
// after another, served by an upload session over a connection on 127.0.0.1.
#include "gnutella/net/sharedindex.h"
#include "gnutella/transfer/uploadsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {
QTcpServer* node = nullptr;
gnutella::SharedIndex* shares = nullptr;
gnutella::UploadSlots* uploadSlots = nullptr;
bool finished = false;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace gnutella;
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    QFile song(folder.filePath(QStringLiteral("Band - Song.mp3")));
    if (song.open(QIODevice::WriteOnly))
        song.write(QByteArray(3000, 's'));
    song.close();
    shares = new SharedIndex;
    shares->scan(folder.path());
    uploadSlots = new UploadSlots(1);
    node = new QTcpServer;
    node->listen(QHostAddress::LocalHost, 0);
    QObject::connect(node, &QTcpServer::newConnection, [] {
        UploadSession::Settings settings;
        settings.idleMilliseconds = 50;
        settings.uploadSlots = uploadSlots;
        // Asked whenever a request proposes TLS; this node speaks none.
        settings.upgradeToTls = [](QTcpSocket&, const QByteArray&) { return false; };
        auto* session = new UploadSession(node->nextPendingConnection(), *shares, settings);
        QObject::connect(session, &UploadSession::finished, session, [session] {
            finished = true;
            session->deleteLater();
        });
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    finished = false;
    QTcpSocket downloader;
    downloader.connectToHost(QHostAddress::LocalHost, node->serverPort());
    downloader.write(reinterpret_cast<const char*>(data), qint64(size));
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        downloader.readAll();
    }
    downloader.abort();
    // The session ends with the connection.
    while (!finished && clock.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
