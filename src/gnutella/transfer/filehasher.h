// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/sha1.h"

#include <QFile>
#include <QObject>
#include <map>
#include <memory>

namespace gnutella {

// Hashes the partial files of downloads on a thread of its own while they fill, so that at the end
// only the last bytes are left to hash and the network thread never waits for a file to be read.
// The bytes written are handed over as they land: those that carry on from the hashed ones are
// hashed at once, others are kept until they do. Only bytes never handed over (on disk from an
// earlier run, or beyond what is kept) are read from the file, up to its held start. Bytes
// written over once hashed start the hash again. Its slots are called queued, in order.
class FileHasher final : public QObject {
    Q_OBJECT
public:
    // mostKept: bytes kept over every file, beyond which further bytes are read back from disk.
    explicit FileHasher(qint64 mostKept = 16 * 1024 * 1024) : m_mostKept(mostKept) {}
    ~FileHasher() override;

    // Bytes written and not hashed yet, kept over every file.
    qint64 kept() const { return m_kept; }

public slots:
    // The bytes the file holds at offset since they were written (after any written there before).
    void wrote(qint32 id, qint64 offset, const QByteArray& bytes);
    // The file's first upTo bytes are on disk for good.
    void follow(qint32 id, const QString& path, qint64 upTo);
    // Hashes the rest of the file and reports its URN (empty when it could not be read, or when
    // it does not hold exactly size bytes).
    void finish(qint32 id, const QString& path, qint64 size);
    // Drops what was hashed: the download is gone or its bytes will be fetched again.
    void forget(qint32 id);

signals:
    void finished(qint32 id, const QByteArray& urn);

private:
    struct File {
        QFile file;
        Sha1 hash;
        qint64 hashedTo = 0;
        std::map<qint64, QByteArray> written; // by offset: bytes past hashedTo, as the file holds them
    };
    File& fileOf(qint32 id);
    // Hashes the kept bytes that carry on from the hashed ones, up to upTo.
    void hashKept(File& state, qint64 upTo);
    // Hashes up to upTo; false when the file could not be read.
    bool hashTo(File& state, const QString& path, qint64 upTo);
    // Hashes the file's bytes from hashedTo up to upTo as the disk holds them.
    bool readTo(File& state, const QString& path, qint64 upTo);
    bool open(File& state, const QString& path);
    // Lets go of written bytes.
    void unkeep(File& state, std::map<qint64, QByteArray>::iterator piece);

    std::map<qint32, std::unique_ptr<File>> m_files;
    const qint64 m_mostKept;
    qint64 m_kept = 0;
};

} // namespace gnutella
