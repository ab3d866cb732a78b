// SPDX-License-Identifier: GPL-3.0-or-later
// What a download source answers: status, Content-Range, queue places, X-Alt and the body, or
// the answer to a request for the file's Tiger tree, read by the downloader's worker over a
// connection on 127.0.0.1, as it reads a real source.
#include "gnutella/net/addresspolicy.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/transfer/sourceworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>

namespace {
QTcpServer* source = nullptr;
QByteArray answer;
constexpr uint32_t kLoopback = (127u << 24) | 1u;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    source = new QTcpServer;
    source->listen(QHostAddress::LocalHost, 0);
    // The source answers the first request of each connection with the input, then closes.
    QObject::connect(source, &QTcpServer::newConnection, [] {
        QTcpSocket* socket = source->nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            if (socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(answer);
            socket->disconnectFromHost();
        });
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    answer = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    Transfer t;
    t.id = 1;
    t.size = 600 * 1024;
    t.urn = "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";
    t.tigerRoot = QByteArray(24, 'r');
    // An odd-sized input answers a request for the tree, asked before any run.
    bool treeAsked = size % 2 == 0;
    t.sources = {{HostAddress{kLoopback, source->serverPort()}, 1, QStringLiteral("song.mp3")}};
    bool done = false;
    int runs = 0;
    SourceWorker::Callbacks callbacks;
    callbacks.nextRun = [&](int most) -> std::pair<int, int> {
        if (runs++ > 0)
            return {-1, 0};
        return {0, std::min(most, 3)};
    };
    callbacks.alreadyHeld = [](int) -> int64_t { return 0; };
    callbacks.allowance = [](qint64 wanted) { return wanted; };
    callbacks.write = [&](int64_t offset, const QByteArray& bytes) {
        if (offset < 0 || offset + bytes.size() > t.size)
            __builtin_trap();
        return true;
    };
    callbacks.chunkEnded = [](int chunk, bool) {
        if (chunk < 0 || chunk > 2)
            __builtin_trap();
    };
    callbacks.treeOffered = [](const QByteArray& path) {
        if (!path.startsWith('/'))
            __builtin_trap();
    };
    callbacks.treeToFetch = [&]() -> QByteArray {
        return std::exchange(treeAsked, true) ? QByteArray() : QByteArray("/uri-res/N2X?tree");
    };
    callbacks.treeArrived = [](const QByteArray& thex) {
        if (thex.size() > ThexTree::MaxBytes)
            __builtin_trap();
        if (const auto tree = ThexTree::decode(thex))
            (void)tree->rootsOf(256 * 1024);
    };
    callbacks.finished = [&](SourceWorker::Outcome, qint64) { done = true; };
    callbacks.alternates = [](const QList<HostAddress>& hosts) {
        for (const HostAddress& host : hosts)
            if (!MayConnectOnPeersWord(host, kLoopback))
                __builtin_trap();
    };
    SourceWorker worker(t, 0, "Fuzz/1.0", 1000, callbacks);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.stop();
    return 0;
}
