// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/messageframer.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"
#include "hexbytes.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Protocol, HeaderAndFraming)
{
    // A 23-byte header: a 16-byte GUID, type 0x80, TTL 3, hops 0, then a payload length of 20 read
    // little-endian from 14 00 00 00. Decode must refuse 22 bytes, and encode must give back the
    // same 23.
    const QByteArray bytes = hex("00 01 02 03 04 05 06 07 ff 09 0a 0b 0c 0d 0e 00 80 03 00 14 00 00 00");
    const auto header = MessageHeader::decode(bytes.constData(), bytes.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, Query);
    EXPECT_EQ(header->ttl, 3);
    EXPECT_EQ(header->length, 20u);
    EXPECT_EQ(header->encode(), bytes);
    EXPECT_FALSE(MessageHeader::decode(bytes.constData(), 22));
    const QByteArray guid = NewGuid();
    EXPECT_EQ(guid.size(), 16);
    // NewGuid is expected to set byte 8 to 0xFF and leave byte 15 zero.
    EXPECT_EQ(static_cast<unsigned char>(guid[8]), 0xFF);
    EXPECT_EQ(guid[15], '\0');

    Message ping{{guid, Ping, 1, 0, 0}, {}};
    Message query{{NewGuid(), Query, 3, 0, 0}, hex("c000") + "beatles" + QByteArray(1, '\0')};
    // The ping is 23 bytes. The query is 33: its header plus two flag bytes, seven letters and a
    // NUL. That makes 56 in all.
    const QByteArray stream = ping.encode() + query.encode();
    MessageFramer framer;
    Message out;
    framer.feed(stream.left(10));
    EXPECT_EQ(framer.next(out), MessageFramer::Result::NeedMore);
    // Ten bytes were less than a header. Now 40 are held: the 23-byte ping comes out, and the 17
    // left over are short of the query's 33.
    framer.feed(stream.mid(10, 30));
    ASSERT_EQ(framer.next(out), MessageFramer::Result::Ready);
    EXPECT_EQ(out.header.type, Ping);
    EXPECT_EQ(framer.next(out), MessageFramer::Result::NeedMore);
    // The last 16 bytes complete the query and leave the framer's buffer empty.
    framer.feed(stream.mid(40));
    ASSERT_EQ(framer.next(out), MessageFramer::Result::Ready);
    EXPECT_EQ(out.payload, query.payload);
    EXPECT_EQ(framer.buffered(), 0);

    // The constructor argument bounds the payload. A header declaring 101 bytes trips it after
    // only 30 bytes of the message are fed.
    MessageFramer small(100);
    Message huge{{NewGuid(), QueryHit, 1, 0, 0}, QByteArray(101, 'x')};
    small.feed(huge.encode().left(30));
    EXPECT_EQ(small.next(out), MessageFramer::Result::Broken) << "refused from its header alone";
    small.feed(Message{{NewGuid(), Ping, 1, 0, 0}, {}}.encode());
    EXPECT_EQ(small.next(out), MessageFramer::Result::Broken) << "a broken stream stays broken";
}

TEST(Protocol, PongAndQuery)
{
    // The fixed part is 14 bytes. Port ca 18 is read little-endian as 6346, address c0 00 02 0a is
    // read big-endian, and 120 files and 8 kilobytes are little-endian 32-bit counts. A GGEP block
    // with two extensions follows, and 13 bytes fall short of the fixed part.
    const auto pong = PongPayload::decode(
        hex("ca 18 c0 00 02 0a 78 00 00 00 08 00 00 00 c3 02 44 55 42 10 0e 82 55 50 43 01 05 1e"));
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->port, 6346);
    EXPECT_EQ(pong->ip, (192u << 24) | (2u << 8) | 10u);
    EXPECT_EQ(pong->files, 120u);
    EXPECT_EQ(pong->kilobytes, 8u);
    EXPECT_EQ(pong->ggep.size(), 2u);
    EXPECT_FALSE(PongPayload::decode(QByteArray(13, '\0')));

    // Two flag bytes, the search text and its ending NUL. Re-encoding the decoded query must give
    // the same bytes.
    const QByteArray example = hex("c0 00") + "beatles yesterday" + QByteArray(1, '\0');
    const auto query = QueryPayload::decode(example);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->flags, QueryUsesFlags | QueryFirewalled);
    EXPECT_EQ(query->text, QStringLiteral("beatles yesterday"));
    EXPECT_EQ(query->encode(), example);

    QueryPayload byHash;
    byHash.urns << "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";
    const auto again = QueryPayload::decode(byHash.encode());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->text.isEmpty());
    EXPECT_EQ(again->urns, byHash.urns);
    // Text with no ending NUL is refused, and so is a 300-byte text.
    EXPECT_FALSE(QueryPayload::decode(hex("c000") + "no end"));
    EXPECT_FALSE(QueryPayload::decode(hex("c000") + QByteArray(300, 'a') + QByteArray(1, '\0')));
}

TEST(Protocol, QueryHits)
{
    QueryHitPayload hit;
    hit.port = 6346;
    hit.ip = (127u << 24) | 1u;
    hit.speed = 1000;
    hit.results = {
        {1, 4000000, QStringLiteral("Artist - Song.mp3"), "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"},
        {2, 123, QString::fromUtf8("Björk - Jóga.mp3"), {}}};
    hit.vendor = "TVRN";
    hit.needsPush = true;
    hit.serventGuid = NewGuid();
    const auto decoded = QueryHitPayload::decode(hit.encode());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->results.size(), 2u);
    EXPECT_EQ(decoded->results[0].name, QStringLiteral("Artist - Song.mp3"));
    EXPECT_EQ(decoded->results[0].size, 4000000u);
    EXPECT_EQ(decoded->results[0].sha1Urn, hit.results[0].sha1Urn);
    EXPECT_EQ(decoded->results[1].name, hit.results[1].name);
    EXPECT_TRUE(decoded->results[1].sha1Urn.isEmpty());
    EXPECT_EQ(decoded->vendor, QByteArray("TVRN"));
    EXPECT_TRUE(decoded->needsPush);
    EXPECT_FALSE(decoded->busy);
    EXPECT_EQ(decoded->serventGuid, hit.serventGuid);
    EXPECT_EQ(decoded->port, 6346);

    // A binary hash in a GGEP "H" extension names the file too.
    QByteArray binary = hit.encode();
    const QByteArray urnText = hit.results[0].sha1Urn;
    // The binary SHA-1 is the Base32 text after the nine characters of "urn:sha1:".
    const QByteArray sha1 = *Base32Decode(urnText.mid(9));
    const QByteArray ggep = EncodeGgep({{"H", QByteArray(1, '\1') + sha1}});
    // Written without COBS, the block may hold NUL bytes that would end the extension area early.
    // The swap is tried only when it holds none.
    if (!ggep.contains('\0')) {
        binary.replace(binary.indexOf(urnText), urnText.size(), ggep);
        const auto viaGgep = QueryHitPayload::decode(binary);
        ASSERT_TRUE(viaGgep);
        EXPECT_EQ(viaGgep->results[0].sha1Urn, urnText);
    }

    QByteArray lying = hit.encode();
    // The first byte is the record count. Raising it from 2 to 3 makes the decoder run out of
    // bytes, and a 40-byte cut leaves it short as well.
    lying[0] = char(3);
    EXPECT_FALSE(QueryHitPayload::decode(lying)) << "more records than bytes";
    EXPECT_FALSE(QueryHitPayload::decode(hit.encode().left(40)));
}

// COBS as GGEP uses it, so that data with NUL bytes can sit in a NUL-terminated area.
QByteArray cobs(const QByteArray& data)
{
    QByteArray out;
    QByteArray run;
    // Each run of non-zero bytes is written as its length plus one, then the run, with the zero
    // that ended it left implied. For "a\0b" the input gains a closing zero and becomes 02 'a' 02
    // 'b'. A run that reaches 254 bytes is flushed as FF with no implied zero, and the byte in
    // hand starts the next run.
    for (const char c : data + QByteArray(1, '\0')) {
        if (c == '\0' || run.size() == 254) {
            out += char(run.size() + 1) + run;
            run.clear();
            if (c != '\0')
                run += c;
        } else {
            run += c;
        }
    }
    return out;
}

// One record of a query hit whose extension area is the given bytes, with a trailer and a
// servent GUID, as another servent sends it.
QByteArray hitWithArea(const QByteArray& area)
{
    // Count 1, port ca18 (6346), an address and speed 1000. Then one record of index 7 and size
    // 4000000 (both little-endian 32-bit), the name and its NUL, the area and its NUL. Last come
    // vendor LIME, an open-data size of 2 with two flag bytes, and a 16-byte servent GUID.
    return hex("01 ca18 64400001 e8030000") + hex("07000000 00093d00") + "Artist - Song.mp3" +
           QByteArray(1, '\0') + area + QByteArray(1, '\0') + "LIME" + hex("02 1c 01") +
           QByteArray(16, '\x5a');
}

TEST(Protocol, QueryHitHashes)
{
    // A SHA-1 and a Tiger root that hold NUL bytes, so the "H" data must be COBS-encoded.
    const QByteArray sha1 = QCryptographicHash::hash("song", QCryptographicHash::Sha1);
    // Bytes 3 and 17 are forced to zero, so the COBS path is used whatever the digest holds.
    QByteArray tiger = QCryptographicHash::hash("tree", QCryptographicHash::Sha3_256).left(24);
    tiger[3] = '\0';
    tiger[17] = '\0';
    const QByteArray urn = "urn:sha1:" + Base32Encode(sha1);
    // Type byte 2, the 20-byte SHA-1 and the 24-byte Tiger root: 45 bytes.
    const QByteArray bitprint = QByteArray(1, '\2') + sha1 + tiger;
    // One extension "H", flagged last (0x80) and COBS-encoded (0x40), id length 1.
    const auto ggepH = [](const QByteArray& data) {
        const QByteArray coded = cobs(data);
        // The length is split into six-bit groups: 0x80 plus the high bits, then 0x40 plus the low
        // six. A coded size of 50 gives 80 72. Two length bytes are always written, so the coded
        // size must stay below 4096.
        return hex("c3 c1") + "H" + char(0x80 | (coded.size() >> 6)) + char(0x40 | (coded.size() & 0x3F)) +
               coded;
    };
    struct Case {
        const char* what;
        QByteArray area;
        QByteArray sha1Urn;
        QByteArray tigerRoot;
    };
    // A 0x1C byte separates parts of the area, and text URNs are read whatever their case. If a
    // type-2 hash names a different SHA-1 than the text one, its Tiger root is dropped and the
    // text SHA-1 stands. Type 3, and a type-2 hash cut to nine bytes, give no hashes.
    const Case cases[] = {
        {"type 2: SHA-1 then Tiger root", ggepH(bitprint), urn, tiger},
        {"type 1: SHA-1 alone", ggepH(QByteArray(1, '\1') + sha1), urn, {}},
        {"type 2 after a text part", "urn:\x1C" + ggepH(bitprint), urn, tiger},
        {"text bitprint", "urn:bitprint:" + Base32Encode(sha1) + "." + Base32Encode(tiger), urn, tiger},
        {"text SHA-1", urn.toLower(), urn, {}},
        {"text SHA-1, then type 2", urn + "\x1C" + ggepH(bitprint), urn, tiger},
        {"type 2 of another file after the SHA-1",
         urn + "\x1C" + ggepH(QByteArray(1, '\2') + QByteArray(20, 'x') + tiger),
         urn,
         {}},
        {"unknown hash type", ggepH(QByteArray(1, '\3') + sha1 + tiger), {}, {}},
        {"type 2 cut short", ggepH(bitprint.left(10)), {}, {}},
    };
    for (const Case& c : cases) {
        const QByteArray payload = hitWithArea(c.area);
        // A NUL would end the area early, so the case would no longer test what it says.
        ASSERT_FALSE(c.area.contains('\0')) << c.what;
        const auto hit = QueryHitPayload::decode(payload);
        ASSERT_TRUE(hit) << c.what;
        ASSERT_EQ(hit->results.size(), 1u) << c.what;
        EXPECT_EQ(hit->results[0].sha1Urn, c.sha1Urn) << c.what;
        EXPECT_EQ(hit->results[0].tigerRoot, c.tigerRoot) << c.what;
        EXPECT_EQ(hit->results[0].index, 7u) << c.what;
        EXPECT_EQ(hit->results[0].size, 4000000u) << c.what;
        EXPECT_EQ(hit->vendor, QByteArray("LIME")) << c.what;
    }

    // Our own hits carry the Tiger root the same way, the binary hashes COBS-encoded.
    QueryHitPayload ours;
    ours.results = {{3, 100, QStringLiteral("A - B.mp3"), urn, tiger},
                    {4, 200, QStringLiteral("C - D.mp3"), urn, {}}};
    ours.serventGuid = NewGuid();
    const auto again = QueryHitPayload::decode(ours.encode());
    ASSERT_TRUE(again);
    ASSERT_EQ(again->results.size(), 2u);
    EXPECT_EQ(again->results[0].sha1Urn, urn);
    EXPECT_EQ(again->results[0].tigerRoot, tiger);
    EXPECT_EQ(again->results[1].name, QStringLiteral("C - D.mp3"));
    EXPECT_TRUE(again->results[1].tigerRoot.isEmpty());
    EXPECT_TRUE(ours.encode().contains(urn)) << "as text for a query that does not read GGEP H";

    // To a query that reads GGEP "H", each SHA-1 goes once: type 2 with the root, else type 1.
    ours.binaryHashesOnly = true;
    // With the text URNs left out, the second record can get its SHA-1 only from a type-1 hash.
    const QByteArray binary = ours.encode();
    EXPECT_FALSE(binary.contains("urn:sha1:")) << "the hashes below come from GGEP H alone";
    const auto read = QueryHitPayload::decode(binary);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->results.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->results[i].sha1Urn, urn) << i;
        EXPECT_EQ(read->results[i].tigerRoot, ours.results[i].tigerRoot) << i;
    }
}

// A hit of one song from 10.0.0.1:6346, with a trailer.
QueryHitPayload hitOfOneSong()
{
    QueryHitPayload hit;
    hit.ip = 0x0A000001;
    hit.port = 6346;
    hit.results = {{7, 1000, QStringLiteral("Song.mp3"), {}}};
    hit.vendor = "TVRN";
    // A fixed GUID, so decoded copies can be compared with it.
    hit.serventGuid = QByteArray(16, '\x42');
    return hit;
}

TEST(Protocol, QueryHitsCarryPushProxiesInTheirTrailer)
{
    QueryHitPayload hit = hitOfOneSong();
    hit.needsPush = true;
    // Ports and addresses with zero bytes in them, and more proxies than a hit carries.
    hit.pushProxies = {
        {0xC0000201, 6346}, {0x64400100, 256}, {0x01020304, 1}, {0x05060708, 2}, {0x090A0B0C, 3}};
    const QByteArray bytes = hit.encode();
    const auto back = QueryHitPayload::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->needsPush);
    EXPECT_EQ(back->results.size(), 1u);
    EXPECT_EQ(back->serventGuid, hit.serventGuid);
    // Encode keeps the first MaxPushProxies entries in order, so the decoded list must equal that
    // prefix.
    const std::vector<HostAddress> kept(hit.pushProxies.begin(),
                                        hit.pushProxies.begin() + QueryHitPayload::MaxPushProxies);
    EXPECT_EQ(back->pushProxies, kept);

    // The trailer by hand: open data saying a GGEP block follows, then "PUSH" with one good
    // entry, one of address 0 and a short tail, which are passed over.
    const QByteArray head = hex("01 aa 18 0a 00 00 01 00 00 00 00") + hex("07 00 00 00 e8 03 00 00") +
                            "Song.mp3" + QByteArray(2, '\0');
    // Each entry is six bytes, a big-endian address then a little-endian port, so c0 00 02 01 ca
    // 18 gives 0xC0000201 and 6346.
    const QByteArray proxies = hex("c0 00 02 01 ca 18") + hex("00 00 00 00 ca 18") + hex("01 02");
    const QByteArray trailer = "ABCD" + hex("02 3d 21") + EncodeGgep({{"PUSH", proxies}});
    const auto byHand = QueryHitPayload::decode(head + trailer + QByteArray(16, '\x01'));
    ASSERT_TRUE(byHand);
    EXPECT_EQ(byHand->pushProxies, (std::vector<HostAddress>{{0xC0000201, 6346}}));
    // A broken block in the private area costs only the proxies.
    const auto broken =
        QueryHitPayload::decode(head + "ABCD" + hex("02 3d 21 c3 ff") + QByteArray(16, '\x01'));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->pushProxies.empty());
    EXPECT_TRUE(broken->needsPush);

    hit.pushProxies.clear();
    const auto none = QueryHitPayload::decode(hit.encode());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->pushProxies.empty());
}

TEST(Protocol, HitsAndPushesSayWhetherTheirHostTakesTls)
{
    // By hand: a trailer whose GGEP block holds "TLS" beside "PUSH", and a push whose fixed
    // fields are followed by a block holding it.
    const QByteArray record = hex("07 00 00 00 e8 03 00 00") + "Song.mp3" + QByteArray(2, '\0');
    const QByteArray head = hex("01 aa 18 0a 00 00 01 00 00 00 00") + record;
    const QByteArray guid(16, '\x01');
    // 26 fixed bytes: a GUID, index 42, an address and port 6346. Any GGEP block follows them.
    const QByteArray pushWire = hex("0123456789abcdef0123456789abcdef 2a000000 c0000207 ca18");
    struct Case {
        const char* what;
        bool tls; // what the hit and the push with this GGEP block say
        QByteArray ggep;
    };
    // Only an extension named exactly TLS counts, alone or beside PUSH. An unparsable block reads
    // as no TLS for both the hit and the push.
    for (const Case& c :
         {Case{"TLS alone", true, EncodeGgep({{"TLS", {}}})},
          Case{"TLS after PUSH", true, EncodeGgep({{"PUSH", hex("c0 00 02 01 ca 18")}, {"TLS", {}}})},
          Case{"another key", false, EncodeGgep({{"TLSX", {}}})},
          Case{"a broken block", false, hex("c3 ff")}}) {
        const auto hit = QueryHitPayload::decode(head + "ABCD" + hex("02 3c 21") + c.ggep + guid);
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->tls, c.tls) << c.what;
        const auto push = PushPayload::decode(pushWire + c.ggep);
        ASSERT_TRUE(push) << c.what;
        EXPECT_EQ(push->tls, c.tls) << c.what;
        EXPECT_EQ(push->port, 6346) << c.what;
    }

    // Written and read back, with and without.
    for (const bool tls : {false, true}) {
        QueryHitPayload hit = hitOfOneSong();
        hit.tls = tls;
        hit.pushProxies = {{0xC0000201, 6346}};
        const auto back = QueryHitPayload::decode(hit.encode());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->tls, tls);
        EXPECT_EQ(back->pushProxies, hit.pushProxies);
        PushPayload push = *PushPayload::decode(pushWire);
        push.tls = tls;
        // The push gains a GGEP block only when tls is set, so the plain form is exactly the 26
        // fixed bytes.
        EXPECT_EQ(push.encode(), tls ? pushWire + EncodeGgep({{"TLS", {}}}) : pushWire);
        EXPECT_EQ(PushPayload::decode(push.encode())->tls, tls);
    }
}

TEST(Protocol, PushAndGiv)
{
    const QByteArray wire = hex("0123456789abcdef0123456789abcdef 2a000000 c0000207 ca18");
    // Trailing bytes that are not a GGEP block are ignored, and encode writes back only the fixed
    // part. 25 bytes are refused.
    const auto push = PushPayload::decode(wire + "GGEP-ignored");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->serventGuid, wire.left(16));
    EXPECT_EQ(push->index, 42u);
    EXPECT_EQ(push->ip, (192u << 24) | (2u << 8) | 7u);
    EXPECT_EQ(push->port, 6346);
    EXPECT_EQ(push->encode(), wire);
    EXPECT_FALSE(PushPayload::decode(wire.left(25)));

    const GivLine giv{7, wire.left(16), QStringLiteral("Band - Song 1/2.mp3")};
    // The GUID goes as 32 upper-case hex digits, and a slash in the name becomes %2F so it cannot
    // be taken for the separator. A blank line ends the message.
    EXPECT_EQ(giv.encode(), QByteArray("GIV 7:0123456789ABCDEF0123456789ABCDEF/Band - Song 1%2F2.mp3\n\n"));
    const auto back = GivLine::parse(giv.encode().trimmed());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 7u);
    EXPECT_EQ(back->serventGuid, giv.serventGuid);
    EXPECT_EQ(back->name, giv.name);

    const auto plain = GivLine::parse("GIV 0:0123456789abcdef0123456789abcdef/");
    ASSERT_TRUE(plain) << "lower-case hex, no name";
    EXPECT_EQ(plain->serventGuid, giv.serventGuid);
    EXPECT_TRUE(plain->name.isEmpty());
    // In order: a wrong verb, a dash for the colon, an index that is not a number, 31 hex digits,
    // a non-hex G, and an index too large to fit.
    for (const char* broken :
         {"GET 7:0123456789ABCDEF0123456789ABCDEF/x", "GIV 7-0123456789ABCDEF0123456789ABCDEF/x",
          "GIV x:0123456789ABCDEF0123456789ABCDEF/x", "GIV 7:0123456789ABCDEF0123456789ABCDE/x",
          "GIV 7:0123456789ABCDEF0123456789ABCDEG/x", "GIV 99999999999:0123456789ABCDEF0123456789ABCDEF/x"})
        EXPECT_FALSE(GivLine::parse(broken)) << broken;
}

} // namespace
