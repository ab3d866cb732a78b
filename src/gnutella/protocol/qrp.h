// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/messageheader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace gnutella {

// The query routing hash of a word: its bytes folded into 32 bits, times the golden-ratio
// constant, top `bits` bits.
uint32_t QrpHash(const QByteArray& word, int bits);

// The keywords of a name as query routing sees them: lower-case runs of letters and digits of at
// least three characters, with their plural-stripped forms.
QStringList QrpKeywords(const QString& name);

// A query routing table: one slot per hash value, present or absent. A leaf builds one from its
// file names and sends it as RESET and PATCH messages; an ultrapeer rebuilds it from those
// messages and asks it whether a query may reach the leaf. An ultrapeer merges its leaves'
// tables and its own into one for its neighbour ultrapeers.
class QueryRouteTable final {
public:
    static constexpr uint32_t DefaultSize = 65536;
    static constexpr uint32_t MinSize = 64;
    // The largest table a peer may announce: a leaf's table is commonly 64 Ki slots.
    static constexpr uint32_t MaxSize = 1u << 20;

    explicit QueryRouteTable(uint32_t size = DefaultSize);
    ~QueryRouteTable();
    QueryRouteTable(QueryRouteTable&&) noexcept;
    QueryRouteTable& operator=(QueryRouteTable&&) noexcept;

    void addKeywords(const QString& name);
    void addUrn(const QByteArray& urn);
    // Marks present every slot of ours that a present slot of other covers. Both sizes are
    // powers of two (as every table received is).
    void merge(const QueryRouteTable& other);
    // The RESET message and the PATCH messages that describe this table.
    QList<Message> messages() const;

    // Applies one RouteTable message from a peer; false when it is malformed (the connection is
    // then to be dropped).
    bool apply(const QByteArray& payload);
    // Whether every keyword of the query (or the URN) is present; a table that was reset and not
    // yet patched holds nothing.
    bool mayMatch(const QString& query, const QList<QByteArray>& urns) const;
    bool received() const { return m_received; }
    uint32_t size() const { return m_size; }
    // Patch entries applied since the table was made (what a peer's patches have cost us).
    qint64 entriesApplied() const { return m_entriesApplied; }

private:
    struct Inflation;
    int bits() const;
    bool applyEntries(const char* bytes, qsizetype length);
    uint32_t m_size;
    std::vector<bool> m_present;
    bool m_received = false;
    // A patch is applied as its messages arrive: where the next entry goes, and the zlib stream
    // of a compressed patch, open until its last message.
    uint32_t m_nextSlot = 0;
    std::unique_ptr<Inflation> m_inflation;
    int m_expectedSequence = 1;
    int m_entryBits = 4;
    bool m_compressed = false;
    qint64 m_entriesApplied = 0;
};

} // namespace gnutella
