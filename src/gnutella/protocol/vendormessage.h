// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace gnutella {

// A vendor message's payload: a 4-letter vendor, a selector and a version (both little-endian),
// then data of the message's own. Peers ignore the ones they do not know.
struct VendorMessage {
    QByteArray vendor; // 4 bytes
    uint16_t selector = 0;
    uint16_t version = 0;
    QByteArray data;

    QByteArray encode() const;
    // Nothing when shorter than its 8-byte head.
    static std::optional<VendorMessage> decode(const QByteArray& payload);

    bool is(const QByteArray& v, uint16_t s) const { return vendor == v && selector == s; }

    // "Messages Supported": the vendor messages a node understands, each {vendor, selector,
    // version}, sent once a connection is up.
    struct Kind {
        QByteArray vendor;
        uint16_t selector = 0;
        uint16_t version = 0;
        bool operator==(const Kind&) const = default;
    };
    static VendorMessage supported(const QList<Kind>& kinds);
    // The kinds a Messages Supported lists; nothing when its count does not fit its bytes.
    std::optional<QList<Kind>> supportedKinds() const;
    static constexpr int MaxKinds = 512;

    // Query status: an ultrapeer querying for its leaf asks how many results the leaf has kept
    // (the message's GUID is the query's); the leaf answers with the count, StopQuery (or more)
    // when it wants no more.
    static VendorMessage queryStatusRequest();
    static VendorMessage queryStatusResponse(int resultsKept);
    // The count of a query status response, or nothing when this is none.
    std::optional<uint16_t> queryStatus() const;
    bool isQueryStatusRequest() const;
    static constexpr uint16_t StopQuery = 0xFFFF;

    // The kinds of message this engine reads.
    static QList<Kind> understood();
};

} // namespace gnutella
