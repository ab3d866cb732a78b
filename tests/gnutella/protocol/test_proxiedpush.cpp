// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/proxiedpush.h"
#include "hexbytes.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Protocol, ProxiedPushRequests)
{
    const QByteArray guid = hex("0123456789abcdef0123456789abcdef");
    ProxiedPush push;
    push.serventGuid = guid;
    push.index = 42;
    push.node = {0x7F000001, 7000};
    HandshakeReader reader(HandshakeReader::Limits{8192, 100, 8192});
    HandshakeBlock head;
    QByteArray rest;
    ASSERT_EQ(reader.feed(push.encode(), head, rest), HandshakeReader::Result::Complete);
    const auto back = ProxiedPush::parse(head);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serventGuid, guid);
    EXPECT_EQ(back->index, 42u);
    EXPECT_EQ(back->node, push.node);

    const QByteArray base32 = Base32Encode(guid);
    ASSERT_EQ(base32.size(), 26);
    struct Case {
        const char* what;
        QByteArray startLine;
        QByteArray node;
        bool valid;
        uint32_t index;
    };
    const Case cases[] = {
        {"base32 ServerId", "GET /gnutella/push-proxy?ServerId=" + base32 + " HTTP/1.1", "1.2.3.4:6346", true,
         0},
        {"lower case, padded, with a file",
         "GET /gnutella/push-proxy?serverid=" + base32.toLower() + "======&file=9 HTTP/1.0", "1.2.3.4:6346",
         true, 9},
        {"hex guid, older path", "HEAD /gnet/push-proxy?guid=0123456789ABCDEF0123456789ABCDEF HTTP/1.1",
         "1.2.3.4:1", true, 0},
        {"both, agreeing",
         "GET /gnutella/push-proxy?guid=0123456789abcdef0123456789abcdef&ServerId=" + base32 + " HTTP/1.1",
         "1.2.3.4:6346", true, 0},
        {"both, disagreeing",
         "GET /gnutella/push-proxy?guid=0123456789abcdef0123456789abcdee&ServerId=" + base32 + " HTTP/1.1",
         "1.2.3.4:6346", false, 0},
        {"no X-Node", "GET /gnutella/push-proxy?ServerId=" + base32 + " HTTP/1.1", "", false, 0},
        {"X-Node without a port", "GET /gnutella/push-proxy?ServerId=" + base32 + " HTTP/1.1", "1.2.3.4",
         false, 0},
        {"X-Node port 0", "GET /gnutella/push-proxy?ServerId=" + base32 + " HTTP/1.1", "1.2.3.4:0", false, 0},
        {"no GUID", "GET /gnutella/push-proxy?file=1 HTTP/1.1", "1.2.3.4:6346", false, 0},
        {"no query", "GET /gnutella/push-proxy HTTP/1.1", "1.2.3.4:6346", false, 0},
        {"short base32", "GET /gnutella/push-proxy?ServerId=" + base32.left(25) + " HTTP/1.1", "1.2.3.4:6346",
         false, 0},
        {"not base32", "GET /gnutella/push-proxy?ServerId=" + base32.left(25) + "1 HTTP/1.1", "1.2.3.4:6346",
         false, 0},
        {"hex of 15 bytes", "GET /gnutella/push-proxy?guid=0123456789abcdef0123456789abcd HTTP/1.1",
         "1.2.3.4:6346", false, 0},
        {"hex with a stranger", "GET /gnutella/push-proxy?guid=0123456789abcdef0123456789abcdeg HTTP/1.1",
         "1.2.3.4:6346", false, 0},
        {"file not a number", "GET /gnutella/push-proxy?ServerId=" + base32 + "&file=x HTTP/1.1",
         "1.2.3.4:6346", false, 0},
        {"another method", "POST /gnutella/push-proxy?ServerId=" + base32 + " HTTP/1.1", "1.2.3.4:6346",
         false, 0},
        {"another path", "GET /gnutella/push-proxyx?ServerId=" + base32 + " HTTP/1.1", "1.2.3.4:6346", false,
         0},
        {"no protocol", "GET /gnutella/push-proxy?ServerId=" + base32, "1.2.3.4:6346", false, 0},
    };
    for (const Case& c : cases) {
        HandshakeBlock request;
        request.startLine = c.startLine;
        if (!c.node.isEmpty())
            request.headers["x-node"] = c.node;
        const auto parsed = ProxiedPush::parse(request);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.what;
        if (parsed) {
            EXPECT_EQ(parsed->serventGuid, guid) << c.what;
            EXPECT_EQ(parsed->index, c.index) << c.what;
        }
    }

    struct Start {
        QByteArray bytes;
        ProxiedPush::Kind kind;
    };
    const Start starts[] = {
        {"GET ", ProxiedPush::Kind::NeedMore},
        {"GET /gnutella/push", ProxiedPush::Kind::NeedMore},
        {"GET /gnutella/push-proxy?ServerId=", ProxiedPush::Kind::Yes},
        {"head /GNET/push-proxy?guid=", ProxiedPush::Kind::Yes},
        {"GET /get/1/Song.mp3 HTTP/1.1", ProxiedPush::Kind::No},
        {"GET /uri-res/N2R?urn:sha1:", ProxiedPush::Kind::No},
        {"GNUTELLA CONNECT/0.6", ProxiedPush::Kind::No},
    };
    for (const Start& s : starts)
        EXPECT_EQ(ProxiedPush::recognise(s.bytes), s.kind) << s.bytes.constData();
}

} // namespace
