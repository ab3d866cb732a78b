// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/handshake.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace gnutella {

// One host that offers a file of a download.
struct TransferSource {
    HostAddress address;
    uint32_t index = 0;
    QString name;
    int failures = 0;
    qint64 retryAfterMs = 0; // not asked before this time
    bool banned = false;
    bool busy = false; // a worker is fetching from it
    QByteArray serventGuid = {}; // 16 bytes when known: how a push finds the host
    bool push = false;      // the host cannot be reached directly; it is asked to connect to us
    qint64 pushedAtMs = 0;  // a push is out and its connection awaited (0: none)
    bool byName = false;    // it did not know the file by its urn: ask by index and name
    QByteArray thexUri = {}; // where it serves the file's Tiger tree, as it named it (X-Thex-URI)
    int treeAsks = 0;        // requests made for its tree (one may be lost to a connection it closes)
};

// Whether two sources are one host.
bool SameHost(const TransferSource& a, const TransferSource& b);

// Where one chunk of a download stands.
struct Chunk {
    enum State : uint8_t { Missing = 0, Fetching = 1, Held = 2 };
};

// One download as the engine's network thread keeps it: its sources and which 256 KiB chunks
// of the partial file hold data.
struct Transfer {
    // Failed: no source is left. DiskFull, NotWritable: the partial or the finished file could
    // not be written; the download waits for a resume.
    enum State { Pending = 0, Receiving = 1, Paused = 2, Failed = 3, DiskFull = 4, NotWritable = 5, Complete = 9 };
    static constexpr int64_t ChunkSize = 256 * 1024;
    // The largest size a hit can state (its size field has 32 bits).
    static constexpr int64_t MaxSize = 0xFFFFFFFFLL;
    // Sources kept for one download, however many hits and alternate locations name.
    static constexpr int MostSources = 100;

    int32_t id = 0;
    QString name;    // as the peer gave it; shown only
    int64_t size = 0;
    QByteArray urn;  // "urn:sha1:..." or empty
    // The 24-byte root of the file's Tiger tree, as a hit gave it, or empty. A tree a source
    // serves is used only when its root is this one.
    QByteArray tigerRoot;
    std::vector<TransferSource> sources;
    std::vector<Chunk::State> chunks;
    // Of each chunk not held, the bytes on disk from its start: a fetch goes on from there, and
    // they count as received, so a pause or a restart never takes them back.
    std::vector<int64_t> filled;
    int state = Pending;
    QString partialPath;
    // The folder under the downloads folder the file lands in ("Artist/Album", a SafeFolder),
    // empty for the downloads folder itself.
    QString folder;
    QString finalName; // the file's name in its folder, once complete
    // After a file failed its check, it is fetched whole from one source at a time; a source
    // whose whole file is wrong is banned.
    int exclusiveSource = -1;
    bool checkFailed = false;
    int64_t received() const;
    // Sizes chunks and filled for the size, nothing held.
    void clearChunks();
    // Every chunk is on disk.
    bool allHeld() const;
    // A chunk is neither on disk nor being fetched.
    bool anyMissing() const;
    // Keeps a source whose host is not kept yet, while fewer than MostSources are.
    void addSource(const TransferSource& source);
    int chunkCount() const { return int((size + ChunkSize - 1) / ChunkSize); }
    int64_t chunkLength(int chunk) const
    {
        return std::min<int64_t>(ChunkSize, size - int64_t(chunk) * ChunkSize);
    }
};

} // namespace gnutella
