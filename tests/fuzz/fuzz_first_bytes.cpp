// SPDX-License-Identifier: GPL-3.0-or-later
// What a stranger sends first to the listening port: TLS hellos, whole or broken, handshakes,
// requests, GIV lines and connect-backs, each sent on a connection over 127.0.0.1 to a node
// that takes TLS.
#include "gnutella/net/networkengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace {
gnutella::HostCache* cache = nullptr;
gnutella::NetworkEngine* node = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    cache = new gnutella::HostCache;
    node = new gnutella::NetworkEngine(*cache);
    node->settings.ultrapeer = true;
    // What has not said what it wants by then is closed: a run waits no longer. Over 127.0.0.1 an
    // input arrives whole well within it.
    node->settings.firstBytesMilliseconds = 50;
    node->listen(QHostAddress::LocalHost, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, node->listenPort());
    stranger.write(reinterpret_cast<const char*>(data), qint64(size));
    QElapsedTimer clock;
    clock.start();
    while (stranger.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stranger.readAll();
    }
    stranger.abort();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
