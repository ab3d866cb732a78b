// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/handshake.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Protocol, ListeningAddressesNamedInAHandshake)
{
    const uint32_t socketIp = 0x7F000002;
    struct Case {
        const char* headers;
        std::optional<QString> expected;
    };
    // Listen-IP wins over Node when both are sent. A header named X-Nodes is not read, and a value
    // with no address and port yields nothing.
    const Case cases[] = {
        {"Listen-IP: 127.0.0.3:6346", QStringLiteral("127.0.0.3:6346")},
        {"X-Node: 127.0.0.3:6347", QStringLiteral("127.0.0.3:6347")},
        {"X-My-Address: :6348", QStringLiteral("127.0.0.2:6348")},
        // Some servents name their listening address only so when they connect in.
        {"Node: 127.0.0.4:6349", QStringLiteral("127.0.0.4:6349")},
        {"Node: 0.0.0.0:6350", QStringLiteral("127.0.0.2:6350")},
        {"Listen-IP: 127.0.0.3:6346\r\nNode: 127.0.0.4:6349", QStringLiteral("127.0.0.3:6346")},
        {"Node: nowhere", std::nullopt},
        {"X-Nodes: 127.0.0.4:6349", std::nullopt},
    };
    for (const Case& c : cases) {
        HandshakeReader reader;
        HandshakeBlock block;
        QByteArray rest;
        ASSERT_EQ(reader.feed("GNUTELLA CONNECT/0.6\r\n" + QByteArray(c.headers) + "\r\n\r\n", block, rest),
                  HandshakeReader::Result::Complete);
        const auto host = ListenAddressOf(block, socketIp);
        EXPECT_EQ(host ? std::optional(host->text()) : std::nullopt, c.expected) << c.headers;
    }
}

TEST(Protocol, HandshakeBlocksAndTryHosts)
{
    HandshakeReader reader;
    HandshakeBlock block;
    QByteArray rest;
    // This piece ends inside the X-Try-Ultrapeers value, so the reader must keep the partial line
    // and ask for more.
    EXPECT_EQ(reader.feed("GNUTELLA/0.6 200 OK\r\nUser-Agent: Peer/1.0\r\nX-Try-Ultrapeers: 1.2.3.4:6346,",
                          block, rest),
              HandshakeReader::Result::NeedMore);
    // The leading space folds that line into the previous header, and the lower-case repeat adds
    // its value to the same header. That gives three hosts: the entry with no port gets 6346,
    // while "bad" and port 70000 are dropped.
    EXPECT_EQ(reader.feed("\r\n 5.6.7.8 2004-12-18T23:47Z, bad, 9.9.9.9:70000\r\nx-try-ultrapeers: "
                          "10.0.0.1:6350\r\nX-Ultrapeer: True\r\n\r\nBINARY",
                          block, rest),
              HandshakeReader::Result::Complete);
    EXPECT_EQ(block.statusCode(), 200);
    EXPECT_EQ(block.header("user-agent"), QByteArray("Peer/1.0"));
    EXPECT_EQ(block.header("X-Ultrapeer"), QByteArray("True"));
    // Bytes after the blank line are handed back in rest, not consumed.
    EXPECT_EQ(rest, QByteArray("BINARY"));
    const QList<HostAddress> hosts = ParseTryHosts(block.header("X-Try-Ultrapeers"));
    ASSERT_EQ(hosts.size(), 3);
    EXPECT_EQ(hosts[0].text(), QStringLiteral("1.2.3.4:6346"));
    EXPECT_EQ(hosts[1].text(), QStringLiteral("5.6.7.8:6346"));
    EXPECT_EQ(hosts[2].text(), QStringLiteral("10.0.0.1:6350"));

    HandshakeReader bare;
    // Bare LF line ends are accepted, and a request line carries no status, so statusCode reads 0.
    EXPECT_EQ(bare.feed("GNUTELLA CONNECT/0.6\nX-Ultrapeer: False\n\n", block, rest),
              HandshakeReader::Result::Complete);
    EXPECT_EQ(block.statusCode(), 0);
    EXPECT_EQ(block.startLine, QByteArray("GNUTELLA CONNECT/0.6"));

    HandshakeReader flood;
    QByteArray many = "GNUTELLA/0.6 200 OK\r\n";
    for (int i = 0; i < 200; ++i)
        many += "X-Header-" + QByteArray::number(i) + ": v\r\n";
    // Two hundred headers and 40000 bytes with no line end are both refused. A reader that has
    // refused its input keeps answering Broken even when a proper end arrives.
    EXPECT_EQ(flood.feed(many + "\r\n", block, rest), HandshakeReader::Result::Broken);
    HandshakeReader endless;
    EXPECT_EQ(endless.feed(QByteArray(40000, 'a'), block, rest), HandshakeReader::Result::Broken);
    EXPECT_EQ(endless.feed("\r\n\r\n", block, rest), HandshakeReader::Result::Broken);
}

} // namespace
