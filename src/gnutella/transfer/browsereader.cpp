// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/browsereader.h"

namespace gnutella {

namespace {
const QByteArray kPackets = "application/x-gnutella-packets";
} // namespace

QByteArray BrowseReader::request(const QByteArray& hostText, const QByteArray& userAgent)
{
    return "GET / HTTP/1.1\r\nHost: " + hostText + "\r\nUser-Agent: " + userAgent +
           "\r\nAccept: " + kPackets + "\r\nAccept-Encoding: deflate\r\nConnection: close\r\n\r\n";
}

BrowseReader::State BrowseReader::feed(const QByteArray& bytes, std::vector<QueryHitPayload>& hits)
{
    if (m_state == State::Head) {
        HttpHead head;
        QByteArray rest;
        const auto result = m_head.feed(bytes, head, rest);
        if (result == HttpHeadReader::Result::NeedMore)
            return m_state;
        if (result == HttpHeadReader::Result::Broken || head.status() != 200 ||
            !head.header("Content-Type").toLower().contains(kPackets)) {
            m_state = State::Failed;
            return m_state;
        }
        const QByteArray encoding = head.header("Content-Encoding").trimmed().toLower();
        if (encoding == "deflate")
            m_inflater = std::make_unique<Inflater>();
        else if (!encoding.isEmpty() && encoding != "identity") {
            m_state = State::Failed;
            return m_state;
        }
        if (!head.header("Content-Length").isEmpty()) {
            bool ok = false;
            m_length = head.header("Content-Length").trimmed().toLongLong(&ok);
            if (!ok || m_length < 0 || m_length > MaxBodyBytes) {
                m_state = State::Failed;
                return m_state;
            }
        }
        m_state = State::Body;
        readBody(rest, hits);
        return m_state;
    }
    if (m_state == State::Body)
        readBody(bytes, hits);
    return m_state;
}

void BrowseReader::readBody(const QByteArray& bytes, std::vector<QueryHitPayload>& hits)
{
    // Bytes beyond the length said are not part of the answer.
    const QByteArray body = m_length >= 0 ? bytes.left(qsizetype(m_length - m_received)) : bytes;
    m_received += body.size();
    if (m_received > MaxBodyBytes) {
        m_state = State::Failed;
        return;
    }
    QByteArray plain;
    if (m_inflater) {
        if (!m_inflater->inflate(body, plain) || (m_inflated += plain.size()) > MaxInflatedBytes) {
            m_state = State::Failed;
            return;
        }
    } else {
        plain = body;
    }
    m_framer.feed(plain);
    Message message;
    for (;;) {
        const auto result = m_framer.next(message);
        if (result == MessageFramer::Result::Broken) {
            m_state = State::Failed;
            return;
        }
        if (result == MessageFramer::Result::NeedMore)
            break;
        if (message.header.type != QueryHit)
            continue;
        if (auto hit = QueryHitPayload::decode(message.payload)) {
            hits.push_back(std::move(*hit));
            if (++m_hits >= MaxHits) {
                m_state = State::Done;
                return;
            }
        }
    }
    if (m_length >= 0 && m_received >= m_length)
        m_state = m_framer.buffered() == 0 ? State::Done : State::Failed;
}

BrowseReader::State BrowseReader::closed()
{
    if (m_state == State::Body)
        m_state = m_length < 0 && m_framer.buffered() == 0 ? State::Done : State::Failed;
    return m_state;
}

} // namespace gnutella
