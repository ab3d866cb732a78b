// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/protocol/linkcompression.h"
#include "gnutella/protocol/messageframer.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/transfer/httphead.h"

#include <vector>

namespace gnutella {

// Reads a host's answer to a browse request: an HTTP head (200, query-hit packets, perhaps
// deflated) and then Gnutella messages, of which the query hits count. Everything a host sends
// is bounded: the bytes taken, the bytes they inflate to, and the hits.
class BrowseReader final {
public:
    static constexpr qint64 MaxBodyBytes = 4 * 1024 * 1024;
    static constexpr qint64 MaxInflatedBytes = 16 * 1024 * 1024;
    static constexpr int MaxHits = 2000;

    enum class State { Head, Body, Done, Failed };

    // Takes the next bytes of the answer; the hits they completed are appended to hits.
    State feed(const QByteArray& bytes, std::vector<QueryHitPayload>& hits);
    // The host closed the connection: an answer without a length ends there.
    State closed();
    State state() const { return m_state; }

    // The request that asks a host at hostText ("ip:port") for its shared files.
    static QByteArray request(const QByteArray& hostText, const QByteArray& userAgent);

private:
    void readBody(const QByteArray& bytes, std::vector<QueryHitPayload>& hits);

    State m_state = State::Head;
    HttpHeadReader m_head;
    MessageFramer m_framer;
    std::unique_ptr<Inflater> m_inflater; // when the body is deflated
    qint64 m_length = -1;                 // the body's, when the head gave it
    qint64 m_received = 0;
    qint64 m_inflated = 0;
    int m_hits = 0;
};

} // namespace gnutella
