// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/qrp.h"

#include "gnutella/protocol/wire.h"

#include <QRegularExpression>
#include <algorithm>
#include <zlib.h>

namespace gnutella {

namespace {
constexpr int kInfinity = 7;
constexpr qsizetype kChunk = 4096;
} // namespace

uint32_t QrpHash(const QByteArray& word, int bits)
{
    uint32_t x = 0;
    int j = 0;
    for (const char c : word) {
        x ^= uint32_t(static_cast<unsigned char>(c)) << (8 * j);
        j = (j + 1) % 4;
    }
    const uint32_t product = uint32_t(uint64_t(x) * 0x4F1BBCDCu);
    return bits <= 0 ? 0 : product >> (32 - bits);
}

QStringList QrpKeywords(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList keywords;
    const QString plain = name.normalized(QString::NormalizationForm_D).toLower();
    for (const QString& word : plain.split(separators, Qt::SkipEmptyParts)) {
        QString ascii;
        for (QChar c : word)
            if (c.unicode() < 128)
                ascii += c;
        for (int cut = 0; cut <= 3 && ascii.size() - cut >= 3; ++cut)
            if (!keywords.contains(ascii.left(ascii.size() - cut)))
                keywords << ascii.left(ascii.size() - cut);
    }
    return keywords;
}

struct QueryRouteTable::Inflation {
    z_stream stream{};
    Inflation() { inflateInit(&stream); }
    ~Inflation() { inflateEnd(&stream); }
};

QueryRouteTable::QueryRouteTable(uint32_t size) : m_size(size), m_present(size, false) {}
QueryRouteTable::~QueryRouteTable() = default;
QueryRouteTable::QueryRouteTable(QueryRouteTable&&) noexcept = default;
QueryRouteTable& QueryRouteTable::operator=(QueryRouteTable&&) noexcept = default;

int QueryRouteTable::bits() const
{
    int bits = 0;
    while ((1u << bits) < m_size)
        ++bits;
    return bits;
}

void QueryRouteTable::addKeywords(const QString& name)
{
    for (const QString& word : QrpKeywords(name))
        m_present[QrpHash(word.toLatin1(), bits()) % m_size] = true;
}

void QueryRouteTable::addUrn(const QByteArray& urn)
{
    m_present[QrpHash(urn.toLower(), bits()) % m_size] = true;
}

void QueryRouteTable::merge(const QueryRouteTable& other)
{
    // A slot is the top bits of a hash: a slot of the larger table lies inside one slot of the
    // smaller, which covers a run of the larger's.
    if (other.m_size >= m_size) {
        const uint32_t ratio = other.m_size / m_size;
        for (uint32_t slot = 0; slot < other.m_size; ++slot)
            if (other.m_present[slot])
                m_present[slot / ratio] = true;
        return;
    }
    const uint32_t ratio = m_size / other.m_size;
    for (uint32_t slot = 0; slot < other.m_size; ++slot)
        if (other.m_present[slot])
            std::fill_n(m_present.begin() + qsizetype(slot) * ratio, ratio, true);
}

QList<Message> QueryRouteTable::messages() const
{
    QList<Message> out;
    QByteArray reset(1, '\0');
    putLittle32(reset, m_size);
    reset.append(char(kInfinity));
    out << Message{{NewGuid(), RouteTable, 1, 0, 0}, reset};
    // Four bits a slot, the even slot in the high nibble; present slots are -6 (0xA).
    QByteArray entries(qsizetype(m_size / 2), '\0');
    for (uint32_t slot = 0; slot < m_size; ++slot)
        if (m_present[slot])
            entries[slot / 2] = char(entries[slot / 2] | (slot % 2 == 0 ? 0xA0 : 0x0A));
    uLongf packedSize = compressBound(uLong(entries.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(entries.constData()), uLong(entries.size()));
    packed.truncate(qsizetype(packedSize));
    const int count = int((packed.size() + kChunk - 1) / kChunk);
    for (int i = 0; i < count; ++i) {
        QByteArray patch;
        patch.append('\x01');
        patch.append(char(i + 1));
        patch.append(char(count));
        patch.append('\x01'); // zlib
        patch.append('\x04'); // four bits a slot
        patch.append(packed.mid(i * kChunk, kChunk));
        out << Message{{NewGuid(), RouteTable, 1, 0, 0}, patch};
    }
    return out;
}

bool QueryRouteTable::apply(const QByteArray& payload)
{
    if (payload.isEmpty())
        return false;
    const char* b = payload.constData();
    if (payload[0] == 0) {
        if (payload.size() < 6)
            return false;
        const uint32_t size = little32(b + 1);
        if (size < MinSize || size > MaxSize || (size & (size - 1)) != 0)
            return false;
        m_size = size;
        m_present.assign(size, false);
        m_inflation.reset();
        m_expectedSequence = 1;
        m_received = true;
        return true;
    }
    if (payload[0] != 1 || payload.size() < 5 || !m_received)
        return false;
    const int sequence = static_cast<unsigned char>(b[1]);
    const int total = static_cast<unsigned char>(b[2]);
    const int compressor = static_cast<unsigned char>(b[3]);
    const int entryBits = static_cast<unsigned char>(b[4]);
    if (sequence != m_expectedSequence || sequence > total || compressor > 1 ||
        (entryBits != 4 && entryBits != 8))
        return false;
    if (sequence == 1) {
        m_entryBits = entryBits;
        m_compressed = compressor == 1;
        m_nextSlot = 0;
        m_inflation = m_compressed ? std::make_unique<Inflation>() : nullptr;
    } else if (entryBits != m_entryBits || (compressor == 1) != m_compressed) {
        return false;
    }
    const bool last = sequence == total;
    m_expectedSequence = last ? 1 : sequence + 1;
    const char* data = b + 5;
    const qsizetype length = payload.size() - 5;
    bool good = true;
    if (!m_compressed) {
        good = applyEntries(data, length);
    } else {
        // Inflated a piece at a time and applied at once: a patch costs what it touches, and
        // inflating ends where the table does.
        z_stream& z = m_inflation->stream;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(length);
        char piece[16384];
        int status = Z_OK;
        while (good && status == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
            z.next_out = reinterpret_cast<Bytef*>(piece);
            z.avail_out = sizeof piece;
            status = ::inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                good = false;
            else
                good = applyEntries(piece, qsizetype(sizeof piece - z.avail_out));
        }
        if (status == Z_STREAM_END && z.avail_in > 0)
            good = false; // bytes after the end of the stream
    }
    if (last)
        m_inflation.reset();
    // A patch that does not cover the table exactly is malformed.
    return good && (!last || m_nextSlot == m_size);
}

bool QueryRouteTable::applyEntries(const char* bytes, qsizetype length)
{
    const qsizetype entries = m_entryBits == 8 ? length : length * 2;
    if (entries > qsizetype(m_size - m_nextSlot))
        return false;
    // Signed deltas: below zero the slot is now present, above zero absent; most are zero.
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0)
            continue;
        const uint32_t slot = m_nextSlot + uint32_t(m_entryBits == 8 ? i : i * 2);
        if (m_entryBits == 8) {
            m_present[slot] = static_cast<signed char>(byte) < 0;
            continue;
        }
        const int high = byte >> 4;
        const int low = byte & 0x0F;
        if (high != 0)
            m_present[slot] = high >= 8;
        if (low != 0)
            m_present[slot + 1] = low >= 8;
    }
    m_nextSlot += uint32_t(entries);
    m_entriesApplied += entries;
    return true;
}

bool QueryRouteTable::mayMatch(const QString& query, const QList<QByteArray>& urns) const
{
    for (const QByteArray& urn : urns)
        if (m_present[QrpHash(urn.toLower(), bits()) % m_size])
            return true;
    // Every word of three letters or more must be present; shorter ones are not in tables.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    bool any = false;
    for (const QString& word : query.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (word.size() < 3)
            continue;
        any = true;
        if (!m_present[QrpHash(word.toLatin1(), bits()) % m_size])
            return false;
    }
    return any;
}

} // namespace gnutella
