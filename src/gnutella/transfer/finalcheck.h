// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/diskcalls.h"
#include "gnutella/transfer/filemover.h"
#include "gnutella/transfer/transfer.h"

#include <QObject>
#include <array>
#include <atomic>
#include <map>


namespace gnutella {

class ChunkHasher;
class ChunkLedger;
class FileHasher;

// The last check of a download: the SHA-1 of the whole file against its urn, and the landing of
// a file that passed in the downloads folder. The hasher runs on a thread of its own that this
// object starts, stops and joins; it takes in each file's bytes as they arrive, so a finished
// file is checked without reading it again and the network thread never waits for it. Two more
// threads of its own hash the Tiger leaves of each chunk from the same bytes, for the check of
// each chunk against the file's tree, every other chunk each: Tiger costs about twice what the
// SHA-1 does a byte, so two keep up with it.
class FinalCheck final : public QObject {
    Q_OBJECT
public:
    explicit FinalCheck(const DiskCalls& disk, QObject* parent = nullptr);
    ~FinalCheck() override;

    // Chunks were held: what is now held from the file's start is hashed.
    void follow(const Transfer& transfer);
    // Whether bytes from offset on were taken into the hash already.
    bool hashedPast(int32_t id, int64_t offset) const;
    // The hash took in bytes that proved wrong: it starts over from the file's start.
    void restart(const Transfer& transfer);
    // Hashes what is left of a file whose every chunk is held; checked() tells the outcome (at
    // once for a file without a urn, which has nothing to be checked against).
    void start(const Transfer& transfer);
    // The hash of the whole file is under way.
    bool checking(int32_t id) const;
    // The download is gone: its hash is dropped and no outcome is told.
    void forget(int32_t id);
    // Bytes were written at offset of the download's partial file: the hashers take them as they
    // are, the SHA-1's for when the held start reaches them, and with leaves, the Tiger leaves' of
    // the chunks they fall in.
    void wrote(const Transfer& transfer, int64_t offset, const QByteArray& bytes, bool leaves);
    // The hashers are so far behind the bytes handed to them that writers should wait for them;
    // caughtUp() tells the writers that asked when they may write on.
    bool behind();
    // Asks for the Tiger root of a whole chunk as the partial file holds it; chunkRooted() tells it.
    void askRoot(const Transfer& transfer, int chunk, quint32 ticket);
    // Moves a file that passed into folder under a safe name that replaces nothing; once it is
    // there, the download is complete under that name.
    FileMover::Moved land(Transfer& transfer, const QString& folder) const;
    // A file that failed: every chunk is fetched again, now whole from one source at a time, so
    // the source that sends wrong data can be told; the one that just did is banned.
    static void refetch(Transfer& transfer, ChunkLedger& ledger);

signals:
    // The file's hash is (good) or is not its urn.
    void checked(qint32 id, bool good);
    // The root of a chunk asked for with ticket; empty when its bytes could not be read.
    void chunkRooted(qint32 id, int chunk, quint32 ticket, const QByteArray& root);
    // The hashers that writers waited for have caught up far enough for them to write on.
    void caughtUp();

private:
    static constexpr int kLeafHashers = 2;

    void hashed(qint32 id, const QByteArray& urn);
    // The leaves' hasher whose share the chunk is.
    ChunkHasher* leavesOf(int chunk) const;

    struct Followed {
        int64_t heldTo = 0; // the file's held start, as the hasher was told
        bool checking = false;
        QByteArray urn; // what the whole file's hash should be
    };
    std::map<int32_t, Followed> m_files;
    const DiskCalls& m_disk;
    FileHasher* m_hasher;
    std::atomic<qint64> m_backlog{0}; // bytes handed to the leaves' hashers, not hashed yet
    bool m_writersWait = false; // behind() said so, and caughtUp() has not followed
    std::array<ChunkHasher*, kLeafHashers> m_leaves;
};

} // namespace gnutella
