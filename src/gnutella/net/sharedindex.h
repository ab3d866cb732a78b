// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/audioxml.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace gnutella {

// The files a node shares: one folder, one level deep. Each file's SHA-1 URN and Tiger tree
// root are computed once and kept as long as the file's size and time stay the same. Queries are matched through an
// index of the names' words, so a query costs what its words find, not a pass over every file.
class SharedIndex final {
public:
    struct File {
        uint32_t index = 0;
        QString name;    // as peers are told it: bytes that are not UTF-8 read as U+FFFD
        QByteArray path; // the file's own bytes, which open it whatever its name
        // Opens the file for reading, by its bytes.
        bool open(QFile& file) const;
        uint32_t size = 0;
        QByteArray sha1Urn;
        QStringList words;         // the words of the name and of tagText(audio), lower case
        QByteArray tigerRoot = {}; // the root of the file's Tiger tree, 24 bytes
        QByteArray thex = {};      // the top of that tree, as THEX serves it
        AudioInfo audio = {};      // what an MP3 file tells of itself, for our hits' metadata
    };
    // The finest span of the file one node of a served tree covers.
    static constexpr int64_t ThexSpan = 64 * 1024;

    // Each file keeps its index over later scans while its path stays, so a request made
    // from an older hit never gets another file; a new file gets an index never used before.
    // A scan on another thread may be told to stop; what it found so far is then incomplete.
    // With subfolders, the folders beneath it too: not hidden ones, each folder once however it
    // is linked, at most MaxFolders in all.
    void scan(const QString& folder, const std::atomic<bool>* stop = nullptr, bool subfolders = false);
    static constexpr int MaxFolders = 20000;
    // Shares nothing (the hashes and indexes are kept for a later scan).
    void clear();
    const std::vector<File>& files() const { return m_files; }
    // Files whose name holds every word of the query (without regard to case), or whose URN is
    // one of urns; at most limit.
    std::vector<const File*> match(const QString& query, const QList<QByteArray>& urns,
                                   int limit) const;
    const File* byIndex(uint32_t index) const;
    const File* byUrn(const QByteArray& urn) const;

    static QStringList wordsOf(const QString& text);
    // The texts of a song's tags a query may find it by, however the file is named.
    static QString tagText(const AudioInfo& audio);

private:
    void buildIndex();
    // The positions in m_files of the files with a word that begins with prefix, in order.
    std::vector<uint32_t> filesWithWordsFrom(const QString& prefix) const;

    std::vector<File> m_files;
    // Every word of the names, sorted, with the positions of the files that hold it.
    std::vector<std::pair<QString, std::vector<uint32_t>>> m_words;
    QHash<QByteArray, uint32_t> m_byUrn; // upper-case urn -> position
    QHash<uint32_t, uint32_t> m_byIndex; // index -> position
    QHash<QByteArray, uint32_t> m_indexes; // path -> its index, once given
    uint32_t m_nextIndex = 1;
    struct Hashes {
        QByteArray sha1Urn;
        QByteArray tigerRoot;
        QByteArray thex;
        AudioInfo audio;
    };
    QHash<QByteArray, Hashes> m_hashes; // "path|size|mtime" -> its hashes
};

} // namespace gnutella
