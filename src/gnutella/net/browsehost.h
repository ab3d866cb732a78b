// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/net/sharedindex.h"
#include "gnutella/protocol/queryhit.h"

#include <QElapsedTimer>
#include <QHash>
#include <optional>

namespace gnutella {

// Our answers to browse requests: every shared file as query-hit messages. An address may
// browse again only after a while, and the answer is bounded in files.
class BrowseHost final {
public:
    static constexpr int MinSecondsBetween = 10;
    static constexpr int MaxFiles = 5000;
    static constexpr int RecordsPerHit = 20;
    static constexpr int MaxAddresses = 1024;

    // The body for a host at ip, from self's address, flags, vendor and servent GUID; nothing
    // when that address browsed us too recently.
    std::optional<QByteArray> answer(uint32_t ip, bool deflate, const QueryHitPayload& self,
                                     const std::vector<SharedIndex::File>& files);
    // The body alone, without the rate check.
    static QByteArray body(const QueryHitPayload& self, const std::vector<SharedIndex::File>& files);

private:
    QHash<uint32_t, QElapsedTimer> m_lastBrowse;
};

} // namespace gnutella
