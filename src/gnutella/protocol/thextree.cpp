// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/thextree.h"

#include "gnutella/protocol/tigertree.h"

#include <QXmlStreamReader>

namespace gnutella {

namespace {

constexpr qsizetype kDimeHead = 12;
constexpr unsigned char kVersion1 = 0x08;
constexpr unsigned char kFirstRecord = 0x04;
constexpr unsigned char kLastRecord = 0x02;
constexpr unsigned char kChunked = 0x01;
constexpr unsigned char kMediaType = 0x10;
constexpr unsigned char kAbsoluteUri = 0x20;
const QByteArray kBreadthFirst("http://open-content.net/spec/thex/breadthfirst");
const QByteArray kTreeId("uuid:3a4e5d6c-7b8a-4c9d-8e1f-2a3b4c5d6e7f");

qsizetype padded(qsizetype size)
{
    return (size + 3) & ~qsizetype(3);
}

void putBig16(QByteArray& out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

uint32_t big(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

QByteArray record(unsigned char flags, unsigned char typeFormat, const QByteArray& id, const QByteArray& type,
                  const QByteArray& data)
{
    QByteArray out;
    out.append(char(kVersion1 | flags));
    out.append(char(typeFormat));
    putBig16(out, 0);
    putBig16(out, uint16_t(id.size()));
    putBig16(out, uint16_t(type.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((data.size() >> shift) & 0xFF));
    for (const QByteArray* part : {&id, &type, &data}) {
        out.append(*part);
        out.append(padded(part->size()) - part->size(), '\0');
    }
    return out;
}

struct DimeRecord {
    QByteArray type;
    QByteArray data;
};

// The records of a DIME message, in order; nothing for a malformed or chunked one.
std::optional<QList<DimeRecord>> dimeRecords(const QByteArray& bytes)
{
    QList<DimeRecord> records;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kDimeHead || records.size() >= 8)
            return std::nullopt;
        const char* h = bytes.constData() + at;
        const auto flags = static_cast<unsigned char>(h[0]);
        if ((flags & 0xF8) != kVersion1 || (flags & kChunked))
            return std::nullopt;
        const qsizetype options = big(h + 2, 2);
        const qsizetype id = big(h + 4, 2);
        const qsizetype type = big(h + 6, 2);
        const qsizetype data = big(h + 8, 4);
        at += kDimeHead;
        const qsizetype need = padded(options) + padded(id) + padded(type) + padded(data);
        if (data > ThexTree::MaxBytes || need > bytes.size() - at)
            return std::nullopt;
        const qsizetype typeAt = at + padded(options) + padded(id);
        records.append({bytes.mid(typeAt, type), bytes.mid(typeAt + padded(type), data)});
        at += need;
        if (flags & kLastRecord)
            break;
    }
    return records;
}

// How many nodes each level of a file's full tree has, from the root down.
QList<qsizetype> levelSizes(int64_t fileSize)
{
    QList<qsizetype> sizes{qsizetype(std::max<int64_t>(1, (fileSize + TigerTree::BlockSize - 1) / TigerTree::BlockSize))};
    while (sizes.front() > 1)
        sizes.prepend((sizes.front() + 1) / 2);
    return sizes;
}

} // namespace

ThexTree ThexTree::of(const TigerTree& tree, int64_t fileSize, int64_t minSpan, int depth)
{
    ThexTree thex;
    thex.fileSize = fileSize;
    const QList<qsizetype> sizes = levelSizes(fileSize);
    const int height = int(sizes.size());
    for (int level = 0; level < std::min(height, std::max(depth, 1)); ++level) {
        const int64_t span = TigerTree::BlockSize << (height - 1 - level);
        if (level > 0 && span < minSpan)
            break;
        thex.levels.append(tree.row(span));
    }
    return thex;
}

int64_t ThexTree::span() const
{
    const int below = int(levelSizes(fileSize).size() - levels.size());
    return below < 0 || below > 62 ? 0 : int64_t(TigerTree::BlockSize) << below;
}

QList<QByteArray> ThexTree::rootsOf(int64_t piece) const
{
    const int64_t nodeSpan = span();
    if (nodeSpan <= 0 || piece < nodeSpan || piece % nodeSpan != 0 || ((piece / nodeSpan) & (piece / nodeSpan - 1)))
        return {};
    // A piece starts at a multiple of its size, so its nodes pair up among themselves as they do in
    // the whole tree, an odd last one carried up unchanged.
    const QList<QByteArray> nodes = row();
    const qsizetype perPiece = qsizetype(piece / nodeSpan);
    QList<QByteArray> roots;
    roots.reserve((nodes.size() + perPiece - 1) / perPiece);
    for (qsizetype first = 0; first < nodes.size(); first += perPiece) {
        QList<QByteArray> level = nodes.mid(first, perPiece);
        while (level.size() > 1) {
            QList<QByteArray> up;
            for (qsizetype i = 0; i + 1 < level.size(); i += 2)
                up.append(TigerTree::parentOf(level[i], level[i + 1]));
            if (level.size() % 2)
                up.append(level.back());
            level = up;
        }
        roots.append(level.front());
    }
    return roots;
}

QByteArray ThexTree::encode() const
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE hashtree SYSTEM \"http://open-content.net/spec/thex/thex.dtd\">\r\n"
        "<hashtree>\r\n<file size=\"" + QByteArray::number(qlonglong(fileSize)) +
        "\" segmentsize=\"1024\"/>\r\n"
        "<digest algorithm=\"http://open-content.net/spec/digest/tiger\" outputsize=\"24\"/>\r\n"
        "<serializedtree depth=\"" + QByteArray::number(levels.size()) + "\" type=\"" + kBreadthFirst +
        "\" uri=\"" + kTreeId + "\"/>\r\n</hashtree>";
    QByteArray nodes;
    for (const QList<QByteArray>& level : levels)
        for (const QByteArray& node : level)
            nodes += node;
    return record(kFirstRecord, kMediaType, {}, "text/xml", xml) +
           record(kLastRecord, kAbsoluteUri, kTreeId, kBreadthFirst, nodes);
}

std::optional<ThexTree> ThexTree::decode(const QByteArray& dime)
{
    if (dime.size() > MaxBytes)
        return std::nullopt;
    const auto records = dimeRecords(dime);
    if (!records || records->size() < 2)
        return std::nullopt;
    // The description: file size, segment size, digest and depth.
    QXmlStreamReader xml(records->at(0).data);
    ThexTree tree;
    int depth = 0;
    bool tiger = false;
    bool segments = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("file")) {
            tree.fileSize = a.value(QLatin1String("size")).toLongLong();
            segments = a.value(QLatin1String("segmentsize")).toInt() == TigerTree::BlockSize;
        } else if (xml.name() == QLatin1String("digest")) {
            tiger = a.value(QLatin1String("algorithm")).contains(QLatin1String("tiger"), Qt::CaseInsensitive) &&
                    a.value(QLatin1String("outputsize")).toInt() == TigerTree::HashSize;
        } else if (xml.name() == QLatin1String("serializedtree")) {
            depth = a.value(QLatin1String("depth")).toInt();
        }
    }
    if (xml.hasError() || !tiger || !segments || tree.fileSize < 0 || tree.fileSize > MaxFileSize ||
        depth < 1 || depth > MaxDepth)
        return std::nullopt;
    const QList<qsizetype> sizes = levelSizes(tree.fileSize);
    if (depth > sizes.size())
        return std::nullopt;
    // The nodes: exactly the top levels the depth names, each one made from the one below.
    const QByteArray& nodes = records->at(1).data;
    qsizetype count = 0;
    for (int level = 0; level < depth; ++level)
        count += sizes[level];
    if (nodes.size() != count * TigerTree::HashSize)
        return std::nullopt;
    qsizetype at = 0;
    for (int level = 0; level < depth; ++level) {
        QList<QByteArray> row;
        for (qsizetype i = 0; i < sizes[level]; ++i, at += TigerTree::HashSize)
            row.append(nodes.mid(at, TigerTree::HashSize));
        if (level > 0) {
            const QList<QByteArray>& above = tree.levels.back();
            for (qsizetype i = 0; i < above.size(); ++i) {
                const QByteArray made = 2 * i + 1 < row.size() ? TigerTree::parentOf(row[2 * i], row[2 * i + 1])
                                                              : row[2 * i];
                if (made != above[i])
                    return std::nullopt;
            }
        }
        tree.levels.append(row);
    }
    return tree;
}

} // namespace gnutella
