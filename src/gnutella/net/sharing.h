// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/browsehost.h"
#include "gnutella/net/incomingconnections.h"
#include "gnutella/net/peerfeature.h"
#include "gnutella/net/sharedindex.h"
#include "gnutella/net/uploads.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/transfer/ratelimiter.h"
#include "gnutella/transfer/uploadslots.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace gnutella {

class NetworkContext;
class UploadSession;

// What we share and who gets it: the shared folder, read on a thread of its own; the route
// table that tells our ultrapeers which queries may reach us (as an ultrapeer, us and our
// leaves: for the neighbours that exchange tables), sent again as the files or the leaves
// change; and the uploads and browse answers, within the slots and the bandwidth limit.
class Sharing final : public PeerFeature, public Uploads {
    Q_OBJECT
public:
    Sharing(NetworkContext& context, QObject* parent);
    ~Sharing() override;

    UploadSession* serveUploads(QTcpSocket* socket) override;

    void rescan();
    void rescanInBackground();
    bool scanning() const { return m_scanning; }
    void fileLanded(const QString& path);
    void setUploadLimit(qint64 bytesPerSecond);

    void attach(IncomingConnections& incoming) override;
    void established(Peer& peer) override;
    void closed(Peer& peer) override;
    bool message(Peer& peer, const Message& message) override;

private:
    // A downloader's HTTP request.
    IncomingConnections::Recogniser requests();
    // Shares what a scan found, unless the folder changed meanwhile.
    void adoptShares(SharedIndex found, const QString& folder, bool complete);
    void sharesChanged(const std::vector<std::pair<QString, QByteArray>>& before);
    std::vector<std::pair<QString, QByteArray>> sharedFiles() const;
    // Whether the peer is to have our route table.
    bool takesRouteTable(const Peer& peer) const;
    // Our shares' keywords and, as an ultrapeer, our leaves' tables.
    QueryRouteTable routeTable() const;
    // The messages of our route table, made anew when what it describes changed; with
    // mayBeOlder, those made in the last moment are taken even so.
    const QList<Message>& tableMessages(bool mayBeOlder);
    void sendRouteTable(Peer& peer, bool mayBeOlder);
    // Sends the table again to each ultrapeer whose copy is out of date, as often as they take.
    void updateRouteTables();
    // A leaf's table changed or went: our neighbours' copies are out of date.
    void leafTablesChanged();

    NetworkContext& m_context;
    UploadSlots m_uploadSlots{4};
    RateLimiter m_uploadLimit;
    BrowseHost m_browseHost;
    quint64 m_tableVersion = 0; // counts the changes of what our route table describes
    // Merging every leaf's table takes tens of milliseconds: the table's messages are kept, with
    // the version and role they were made for and when, so that neighbours connecting in a loop
    // never each cost a merge.
    struct MadeTable {
        QList<Message> messages;
        quint64 version = 0;
        bool ultrapeer = false;
        QElapsedTimer made;
    } m_made;
    std::thread m_scanner;
    std::atomic<bool> m_stopScan{false};
    bool m_scanning = false;
    bool m_scanAgain = false; // asked for while a scan was under way
    QTimer m_tableUpdate;
};

} // namespace gnutella
