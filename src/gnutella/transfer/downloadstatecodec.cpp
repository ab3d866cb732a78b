// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/downloadstatecodec.h"

#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/transfer/safename.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <set>

namespace gnutella {

namespace {

QJsonObject encodeOne(const Transfer& t)
{
    // The held bitmap takes one bit per chunk, rounded up to whole bytes: 13 chunks give 2 bytes,
    // and chunk 10 sets bit 2 of byte 1.
    QByteArray held((t.chunks.size() + 7) / 8, '\0');
    QJsonArray filled; // [chunk, bytes] of the chunks partly on disk
    // A held chunk is recorded only in the bitmap. A chunk that is not held goes into filled only
    // when some of its bytes are on disk, as a [chunk, bytes] pair.
    for (size_t c = 0; c < t.chunks.size(); ++c) {
        if (t.chunks[c] == Chunk::Held)
            held[qsizetype(c / 8)] = char(held[qsizetype(c / 8)] | (1 << (c % 8)));
        else if (t.filled[c] > 0)
            filled.append(QJsonArray{qint64(c), qint64(t.filled[c])});
    }
    // Banned sources are not written, so the state file keeps only the hosts still worth asking.
    QJsonArray sources;
    for (const TransferSource& s : t.sources)
        if (!s.banned)
            sources.append(QJsonObject{{"address", s.address.text()},
                                       {"index", qint64(s.index)},
                                       {"name", s.name},
                                       {"guid", QString::fromLatin1(s.serventGuid.toHex())},
                                       {"push", s.push}});
    return QJsonObject{{"id", t.id},
                       {"name", t.name},
                       {"size", qint64(t.size)},
                       {"urn", QString::fromLatin1(t.urn)},
                       {"tiger", QString::fromLatin1(Base32Encode(t.tigerRoot))},
                       {"state", t.state},
                       {"partial", QFileInfo(t.partialPath).fileName()},
                       {"folder", t.folder},
                       {"final", t.finalName},
                       {"held", QString::fromLatin1(held.toBase64())},
                       {"filled", filled},
                       {"sources", sources}};
}

void decodeChunks(const QJsonObject& o, Transfer& t)
{
    // The chunks start cleared, so anything the state file does not mark stays missing with no
    // bytes filled.
    t.clearChunks();
    const QByteArray held = QByteArray::fromBase64(o.value("held").toString().toLatin1());
    // A held string shorter than the chunk count leaves the later chunks missing. Extra bytes
    // beyond the last chunk are ignored.
    for (size_t c = 0; c < t.chunks.size() && c / 8 < size_t(held.size()); ++c)
        if (held[qsizetype(c / 8)] & (1 << (c % 8)))
            t.chunks[c] = Chunk::Held;
    const QJsonArray filled = o.value("filled").toArray();
    // At most one entry per chunk is read, however long the filled array is.
    for (qsizetype i = 0; i < filled.size() && i < qsizetype(t.chunks.size()); ++i) {
        const QJsonArray entry = filled.at(i).toArray();
        const qint64 c = entry.at(0).toInteger(-1);
        // An entry with no index, an index out of range, or a chunk already held is skipped. The
        // count is clamped to one below the chunk's length, so a filled chunk never passes for
        // whole: with a chunk length of 65536, a stored 70000 becomes 65535.
        if (c >= 0 && c < qint64(t.chunks.size()) && t.chunks[size_t(c)] == Chunk::Missing)
            t.filled[size_t(c)] = std::clamp<int64_t>(entry.at(1).toInteger(), 0, t.chunkLength(int(c)) - 1);
    }
}

void decodeSources(const QJsonArray& list, Transfer& t)
{
    for (const QJsonValue& sv : list) {
        const QJsonObject so = sv.toObject();
        // A host without a usable address can still be pushed by its servent GUID.
        const auto address = ParseHostAddress(so.value("address").toString().toLatin1());
        const QByteArray guid = QByteArray::fromHex(so.value("guid").toString().toLatin1());
        // A source with neither a parsable address nor a 16-byte GUID can be neither dialled nor
        // pushed, so it is dropped.
        if (!address && guid.size() != 16)
            continue;
        TransferSource source{address.value_or(HostAddress{}), uint32_t(so.value("index").toInteger()),
                              so.value("name").toString()};
        if (guid.size() == 16) {
            source.serventGuid = guid;
            // Without an address, a push is the only way to reach the host, so push is forced on.
            source.push = !address || so.value("push").toBool();
        }
        // As many sources as a live download keeps, each host once.
        t.addSource(source);
    }
}

} // namespace

QByteArray DownloadStateCodec::Encode(const std::vector<const Transfer*>& downloads)
{
    QJsonArray list;
    for (const Transfer* t : downloads)
        list.append(encodeOne(*t));
    // The downloads are wrapped in an object carrying version 1.
    return QJsonDocument(QJsonObject{{"version", 1}, {"downloads", list}}).toJson();
}

std::vector<Transfer> DownloadStateCodec::Decode(const QByteArray& bytes, const QString& partialsFolder)
{
    std::vector<Transfer> kept;
    std::set<int32_t> ids;
    // An oversized input yields no downloads. Bytes that are not a JSON object also give an empty
    // root, and so no downloads.
    if (bytes.size() > MaxBytes)
        return kept;
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    for (const QJsonValue& value : root.value("downloads").toArray()) {
        const QJsonObject o = value.toObject();
        Transfer t;
        t.id = o.value("id").toInt();
        t.name = o.value("name").toString();
        t.size = o.value("size").toInteger();
        t.urn = o.value("urn").toString().toLatin1();
        const auto tiger = Base32Decode(o.value("tiger").toString().toLatin1());
        if (tiger && tiger->size() == TigerTree::HashSize)
            t.tigerRoot = *tiger;
        t.state = o.value("state").toInt();
        // Written by an older version without it: the downloads folder itself.
        t.folder = SafeFolder(o.value("folder").toString());
        t.finalName = o.value("final").toString();
        // Only a plain file name of the partials folder is taken from the state file.
        t.partialPath = partialsFolder + QLatin1Char('/') + SafeFileName(o.value("partial").toString());
        // The id set records only downloads that were kept, so for a repeated id the first valid
        // entry wins.
        if (t.id <= 0 || t.size <= 0 || t.size > Transfer::MaxSize || ids.count(t.id))
            continue;
        if (t.state == Transfer::Complete)
            continue; // handed over already
        decodeChunks(o, t);
        decodeSources(o.value("sources").toArray(), t);
        // Any state other than Paused or Failed (a running or queued one, say) comes back as
        // Pending.
        if (t.state != Transfer::Paused && t.state != Transfer::Failed)
            t.state = Transfer::Pending;
        ids.insert(t.id);
        kept.push_back(std::move(t));
    }
    return kept;
}

} // namespace gnutella
