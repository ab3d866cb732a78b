// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/messageframer.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/protocol/vendormessage.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using namespace gnutella;

QByteArray hex(const char* text)
{
    // Turns spaced hex such as "ca 18" into the bytes CA 18; the spaces are stripped first.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(Protocol, HeaderAndFraming)
{
    // A 16-byte GUID, then type 0x80, TTL 3, hops 0 and a payload length of 20 read little-endian
    // from 14 00 00 00, for 23 bytes in all. Decode must refuse 22, and encode must reproduce all
    // 23.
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
    // Byte 8 of a new GUID is expected to be 0xFF and byte 15 zero.
    EXPECT_EQ(static_cast<unsigned char>(guid[8]), 0xFF);
    EXPECT_EQ(guid[15], '\0');

    Message ping{{guid, Ping, 1, 0, 0}, {}};
    Message query{{NewGuid(), Query, 3, 0, 0}, hex("c000") + "beatles" + QByteArray(1, '\0')};
    // The ping takes 23 bytes. The query takes 33: the header plus two flag bytes, seven letters
    // and a NUL.
    const QByteArray stream = ping.encode() + query.encode();
    MessageFramer framer;
    Message out;
    framer.feed(stream.left(10));
    EXPECT_EQ(framer.next(out), MessageFramer::Result::NeedMore);
    // With 40 bytes held, the 23-byte ping is complete. The remaining 17 are short of the query's
    // 33, so the next call asks for more.
    framer.feed(stream.mid(10, 30));
    ASSERT_EQ(framer.next(out), MessageFramer::Result::Ready);
    EXPECT_EQ(out.header.type, Ping);
    EXPECT_EQ(framer.next(out), MessageFramer::Result::NeedMore);
    // The last 16 bytes finish the query, after which nothing stays buffered.
    framer.feed(stream.mid(40));
    ASSERT_EQ(framer.next(out), MessageFramer::Result::Ready);
    EXPECT_EQ(out.payload, query.payload);
    EXPECT_EQ(framer.buffered(), 0);

    // The argument limits payload size. A declared 101 trips it once the header is in, after only
    // 30 bytes are fed.
    MessageFramer small(100);
    Message huge{{NewGuid(), QueryHit, 1, 0, 0}, QByteArray(101, 'x')};
    small.feed(huge.encode().left(30));
    EXPECT_EQ(small.next(out), MessageFramer::Result::Broken) << "refused from its header alone";
    small.feed(Message{{NewGuid(), Ping, 1, 0, 0}, {}}.encode());
    EXPECT_EQ(small.next(out), MessageFramer::Result::Broken) << "a broken stream stays broken";
}

TEST(Protocol, GgepBlocks)
{
    // Magic c3, then two extensions. Flags 02 give a two-byte id. Length byte 42 has the last-byte
    // bit 0x40 and value 2, so the data is 10 0e. Flags 82 add the last-extension bit 0x80, and
    // length 43 gives three bytes of data.
    const QByteArray block = hex("c3 02 44 55 42 10 0e 82 55 50 43 01 05 1e");
    // used reports how many bytes the block took, so a caller knows where the data after it
    // begins.
    qsizetype used = 0;
    const auto parsed = ParseGgep(block.constData(), block.size(), &used);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(used, block.size());
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].id, QByteArray("DU"));
    EXPECT_EQ((*parsed)[0].data, hex("100e"));
    EXPECT_EQ((*parsed)[1].data, hex("01051e"));
    // Encoding the parsed extensions must reproduce the block byte for byte.
    EXPECT_EQ(EncodeGgep(*parsed), block);

    // Data with NUL bytes, written to sit in a NUL-terminated area, reads back the same.
    for (const QByteArray& data : {QByteArray(1, '\0'), QByteArray("a\0b", 3), QByteArray(300, '\0'),
                                   QByteArray(254, 'x') + QByteArray(1, '\0'), QByteArray(600, 'y'),
                                   QByteArray(254, 'x'), QByteArray("\0\0z\0", 4)}) {
        // The second argument asks for output free of NUL bytes. The inputs include a lone zero,
        // runs of zeros, and exactly 254 non-zero bytes with and without a zero after, where a
        // COBS run reaches its limit.
        const QByteArray encoded = EncodeGgep({{"H", data}}, true);
        EXPECT_FALSE(encoded.contains('\0')) << data.toHex().constData();
        const auto read = ParseGgep(encoded.constData(), encoded.size());
        ASSERT_TRUE(read) << data.toHex().constData();
        EXPECT_EQ(read->front().data, data);
    }

    // The lengths straddle the six-bit groups. 63 fits one length byte, 64 needs two, 4095 is the
    // most two can hold, and 4096 and 70000 need three.
    for (int length : {0, 1, 63, 64, 100, 4095, 4096, 70000}) {
        const QByteArray encoded = EncodeGgep({{"X", QByteArray(length, 'z')}});
        const auto again = ParseGgep(encoded.constData(), encoded.size());
        ASSERT_TRUE(again) << length;
        EXPECT_EQ(again->front().data.size(), length);
    }
    // 64 is one group of 64 and a remainder of 0. That gives 0x81 (more follows, value 1), then
    // 0x40 (last, value 0), at offsets 3 and 4 after the magic, the flags and the one-byte id.
    EXPECT_EQ(EncodeGgep({{"X", QByteArray(64, 'z')}}).mid(3, 2), hex("8140"));

    // Deflated data, and COBS-encoded data holding zero bytes.
    QByteArray plain(3000, 'p');
    // compress writes a zlib stream no larger than compressBound, and the buffer is cut to the
    // size it reports.
    uLongf packedSize = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()));
    packed.truncate(qsizetype(packedSize));
    QByteArray deflated = EncodeGgep({{"Z", packed}});
    // Byte 1 is the flags byte. Setting 0x20 marks the data as deflated, so parsing must inflate
    // it back to the 3000 bytes.
    deflated[1] = char(deflated[1] | 0x20);
    const auto inflated = ParseGgep(deflated.constData(), deflated.size());
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->front().data, plain);
    QByteArray cobs = EncodeGgep({{"C", hex("03 11 22 02 33")}});
    // Setting 0x40 marks COBS. Code 03 means two bytes then a zero, and the final code 02 means
    // one byte with the end's zero dropped, giving 11 22 00 33.
    cobs[1] = char(cobs[1] | 0x40);
    const auto decoded = ParseGgep(cobs.constData(), cobs.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().data, hex("11 22 00 33"));

    // These are cut short or inconsistent. They include a magic byte alone, an id of length zero,
    // a length whose continuation never arrives, a length of 5 with one byte of data, an id with
    // no length byte after it, and no magic byte.
    const char* broken[] = {"c3", "c3 92 44 55 40", "c3 80 40", "c3 82 44 55 81", "c3 82 44 55 45 01",
                            "c3 01 44", "44 55"};
    for (const char* bytes : broken) {
        const QByteArray b = hex(bytes);
        EXPECT_FALSE(ParseGgep(b.constData(), b.size())) << bytes;
    }
}

TEST(Protocol, Base32Sha1Urns)
{
    // 20 bytes are 160 bits, which fill 32 five-bit Base32 characters. Decoding takes lower case
    // and refuses 1, which lies outside the A–Z and 2–7 alphabet.
    const QByteArray empty = QCryptographicHash::hash({}, QCryptographicHash::Sha1);
    EXPECT_EQ(Base32Encode(empty), QByteArray("3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"));
    EXPECT_EQ(Base32Decode("3i42h3s6nnfq2msvx7xzkyayscx5qbyj"), empty);
    EXPECT_FALSE(Base32Decode("ABC1"));
}

TEST(Protocol, PongAndQuery)
{
    // The fixed part is 14 bytes. Port ca 18 reads little-endian as 6346, address c0 00 02 0a
    // big-endian, and 78 00 00 00 and 08 00 00 00 as 120 files and 8 kilobytes. The rest is a GGEP
    // block of two extensions, and 13 bytes are short.
    const auto pong = PongPayload::decode(
        hex("ca 18 c0 00 02 0a 78 00 00 00 08 00 00 00 c3 02 44 55 42 10 0e 82 55 50 43 01 05 1e"));
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->port, 6346);
    EXPECT_EQ(pong->ip, (192u << 24) | (2u << 8) | 10u);
    EXPECT_EQ(pong->files, 120u);
    EXPECT_EQ(pong->kilobytes, 8u);
    EXPECT_EQ(pong->ggep.size(), 2u);
    EXPECT_FALSE(PongPayload::decode(QByteArray(13, '\0')));

    // Two flag bytes, the text and its ending NUL. The decoded query must re-encode to the same
    // bytes.
    const QByteArray example = hex("c0 00") + "beatles yesterday" + QByteArray(1, '\0');
    const auto query = QueryPayload::decode(example);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->flags, QueryUsesFlags | QueryFirewalled);
    EXPECT_EQ(query->text, QStringLiteral("beatles yesterday"));
    EXPECT_EQ(query->encode(), example);

    // A query with no text and one URN must keep the URN and leave the text empty after a round
    // trip.
    QueryPayload byHash;
    byHash.urns << "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";
    const auto again = QueryPayload::decode(byHash.encode());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->text.isEmpty());
    EXPECT_EQ(again->urns, byHash.urns);
    // A text with no ending NUL is refused, as is a 300-byte text.
    EXPECT_FALSE(QueryPayload::decode(hex("c000") + "no end"));
    EXPECT_FALSE(QueryPayload::decode(hex("c000") + QByteArray(300, 'a') + QByteArray(1, '\0')));
}

TEST(Protocol, QueryHits)
{
    QueryHitPayload hit;
    hit.port = 6346;
    hit.ip = (127u << 24) | 1u;
    hit.speed = 1000;
    // The second name holds non-ASCII letters, so names must survive as UTF-8, and that result
    // carries no URN.
    hit.results = {{1, 4000000, QStringLiteral("Artist - Song.mp3"),
                    "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"},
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
    // Skipping the nine characters of "urn:sha1:" leaves the Base32 SHA-1.
    const QByteArray sha1 = *Base32Decode(urnText.mid(9));
    const QByteArray ggep = EncodeGgep({{"H", QByteArray(1, '\1') + sha1}});
    // A block written without COBS may contain NUL, which would end the area early. The check runs
    // only when the block has none.
    if (!ggep.contains('\0')) {
        binary.replace(binary.indexOf(urnText), urnText.size(), ggep);
        const auto viaGgep = QueryHitPayload::decode(binary);
        ASSERT_TRUE(viaGgep);
        EXPECT_EQ(viaGgep->results[0].sha1Urn, urnText);
    }

    QByteArray lying = hit.encode();
    // The count byte claims 3 records where 2 exist, so the decoder runs out of bytes. A 40-byte
    // cut is likewise short.
    lying[0] = char(3);
    EXPECT_FALSE(QueryHitPayload::decode(lying)) << "more records than bytes";
    EXPECT_FALSE(QueryHitPayload::decode(hit.encode().left(40)));
}

// COBS as GGEP uses it, so that data with NUL bytes can sit in a NUL-terminated area.
QByteArray cobs(const QByteArray& data)
{
    QByteArray out;
    QByteArray run;
    // Runs of non-zero bytes are written as length plus one, then the run, with the ending zero
    // implied. "a\0b" plus the closing zero becomes 02 'a' 02 'b'. A 254-byte run is flushed as FF
    // with no implied zero, and the current byte opens the next run.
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
    // Count 1, port ca18 (6346), an address and speed 1000. One record follows with index 7 and
    // size 4000000, both little-endian, then the name, NUL, the area, NUL. The trailer is vendor
    // LIME, an open-data size of 2, two flag bytes and a 16-byte GUID.
    return hex("01 ca18 64400001 e8030000") + hex("07000000 00093d00") + "Artist - Song.mp3" +
           QByteArray(1, '\0') + area + QByteArray(1, '\0') + "LIME" + hex("02 1c 01") +
           QByteArray(16, '\x5a');
}

TEST(Protocol, QueryHitHashes)
{
    // A SHA-1 and a Tiger root that hold NUL bytes, so the "H" data must be COBS-encoded.
    const QByteArray sha1 = QCryptographicHash::hash("song", QCryptographicHash::Sha1);
    // The forced zeros at bytes 3 and 17 make COBS necessary whatever the digest holds.
    QByteArray tiger = QCryptographicHash::hash("tree", QCryptographicHash::Sha3_256).left(24);
    tiger[3] = '\0';
    tiger[17] = '\0';
    const QByteArray urn = "urn:sha1:" + Base32Encode(sha1);
    // 1 type byte, 20 bytes of SHA-1 and 24 of Tiger root: 45 bytes.
    const QByteArray bitprint = QByteArray(1, '\2') + sha1 + tiger;
    // One extension "H", flagged last (0x80) and COBS-encoded (0x40), id length 1.
    const auto ggepH = [](const QByteArray& data) {
        const QByteArray coded = cobs(data);
        // Six-bit length groups: 0x80 plus the high bits, then 0x40 plus the low six, so a coded
        // size of 50 gives 80 72. Two bytes are always written, so the coded size must stay below
        // 4096.
        return hex("c3 c1") + "H" + char(0x80 | (coded.size() >> 6)) + char(0x40 | (coded.size() & 0x3F)) +
               coded;
    };
    struct Case {
        const char* what;
        QByteArray area;
        QByteArray sha1Urn;
        QByteArray tigerRoot;
    };
    // Parts of the area are split by 0x1C, and text URNs are read in any case. A type-2 hash whose
    // SHA-1 differs from the text SHA-1 loses its Tiger root while the text one stands. Type 3,
    // and a type-2 hash of nine bytes, yield nothing.
    const Case cases[] = {
        {"type 2: SHA-1 then Tiger root", ggepH(bitprint), urn, tiger},
        {"type 1: SHA-1 alone", ggepH(QByteArray(1, '\1') + sha1), urn, {}},
        {"type 2 after a text part", "urn:\x1C" + ggepH(bitprint), urn, tiger},
        {"text bitprint", "urn:bitprint:" + Base32Encode(sha1) + "." + Base32Encode(tiger), urn, tiger},
        {"text SHA-1", urn.toLower(), urn, {}},
        {"text SHA-1, then type 2", urn + "\x1C" + ggepH(bitprint), urn, tiger},
        {"type 2 of another file after the SHA-1", urn + "\x1C" + ggepH(QByteArray(1, '\2') + QByteArray(20, 'x') + tiger),
         urn, {}},
        {"unknown hash type", ggepH(QByteArray(1, '\3') + sha1 + tiger), {}, {}},
        {"type 2 cut short", ggepH(bitprint.left(10)), {}, {}},
    };
    for (const Case& c : cases) {
        const QByteArray payload = hitWithArea(c.area);
        // A NUL would end the area early and change what the case tests.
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
    // The first record carries both hashes, the second only the SHA-1.
    ours.results = {{3, 100, QStringLiteral("A - B.mp3"), urn, tiger}, {4, 200, QStringLiteral("C - D.mp3"), urn, {}}};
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
    // The text URNs are left out here, so the second record's SHA-1 can come only from a type-1
    // hash.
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

TEST(Protocol, VendorMessages)
{
    // Messages Supported listing BEAR/4 version 1 and LIME/21 version 2.
    const QByteArray supported = hex("00000000 0000 0000 0200 42454152 0400 0100 4c494d45 1500 0200");
    const auto message = VendorMessage::decode(supported);
    ASSERT_TRUE(message);
    const auto kinds = message->supportedKinds();
    ASSERT_TRUE(kinds);
    EXPECT_EQ(*kinds, (QList<VendorMessage::Kind>{{"BEAR", 4, 1}, {"LIME", 21, 2}}));
    EXPECT_EQ(VendorMessage::supported(*kinds).encode(), supported);
    // Twenty bytes hold the header, the count, one full entry and two stray bytes. The second
    // entry the count promises is missing, though the message itself still decodes.
    EXPECT_FALSE(VendorMessage::decode(supported.left(20))->supportedKinds()) << "count beyond the bytes";

    // Query status: the request is BEAR/11 version 1 with no data; the answer BEAR/12 version 1
    // with the results kept, two bytes little-endian.
    EXPECT_EQ(VendorMessage::queryStatusRequest().encode(), hex("42454152 0b00 0100"));
    EXPECT_TRUE(VendorMessage::decode(hex("42454152 0b00 0100"))->isQueryStatusRequest());
    struct Case {
        QByteArray payload;
        std::optional<uint16_t> kept;
    };
    // ffff reads as StopQuery. A one-byte status, another vendor and the bare request give no
    // status.
    const Case cases[] = {
        {hex("42454152 0c00 0100 2a00"), 42},
        {hex("42454152 0c00 0100 ffff"), VendorMessage::StopQuery},
        {hex("42454152 0c00 0100 2a"), std::nullopt},
        {hex("4c494d45 0c00 0100 2a00"), std::nullopt},
        {hex("42454152 0b00 0100"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VendorMessage::decode(c.payload)->queryStatus(), c.kept) << c.payload.toHex().constData();
    // 300 is 0x012C, written little-endian as 2c 01. 100000 does not fit in 16 bits and goes out
    // as StopQuery.
    EXPECT_EQ(VendorMessage::queryStatusResponse(300).encode(), hex("42454152 0c00 0100 2c01"));
    EXPECT_EQ(VendorMessage::queryStatusResponse(100000).queryStatus(), VendorMessage::StopQuery);
    // Seven bytes are short of the 8-byte vendor header, so decoding fails outright.
    EXPECT_FALSE(VendorMessage::decode(hex("42454152 0c00 01")));
}

TEST(Protocol, PushAndGiv)
{
    const QByteArray wire = hex("0123456789abcdef0123456789abcdef 2a000000 c0000207 ca18");
    // Trailing bytes that are not a GGEP block are skipped, encode writes only the 26 fixed bytes,
    // and 25 are refused.
    const auto push = PushPayload::decode(wire + "GGEP-ignored");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->serventGuid, wire.left(16));
    EXPECT_EQ(push->index, 42u);
    EXPECT_EQ(push->ip, (192u << 24) | (2u << 8) | 7u);
    EXPECT_EQ(push->port, 6346);
    EXPECT_EQ(push->encode(), wire);
    EXPECT_FALSE(PushPayload::decode(wire.left(25)));

    const GivLine giv{7, wire.left(16), QStringLiteral("Band - Song 1/2.mp3")};
    // The GUID is 32 upper-case hex digits, and a slash in the name becomes %2F so it cannot be
    // mistaken for the separator. A blank line ends the message.
    EXPECT_EQ(giv.encode(), QByteArray("GIV 7:0123456789ABCDEF0123456789ABCDEF/Band - Song 1%2F2.mp3\n\n"));
    // parse takes the line without its ending, hence trimmed(), and turns %2F back into a slash.
    const auto back = GivLine::parse(giv.encode().trimmed());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 7u);
    EXPECT_EQ(back->serventGuid, giv.serventGuid);
    EXPECT_EQ(back->name, giv.name);

    const auto plain = GivLine::parse("GIV 0:0123456789abcdef0123456789abcdef/");
    ASSERT_TRUE(plain) << "lower-case hex, no name";
    EXPECT_EQ(plain->serventGuid, giv.serventGuid);
    EXPECT_TRUE(plain->name.isEmpty());
    // In order: a wrong verb, a dash for the colon, a non-numeric index, 31 hex digits, a non-hex
    // G, and an index too large to fit.
    for (const char* broken : {"GET 7:0123456789ABCDEF0123456789ABCDEF/x", "GIV 7-0123456789ABCDEF0123456789ABCDEF/x",
                               "GIV x:0123456789ABCDEF0123456789ABCDEF/x", "GIV 7:0123456789ABCDEF0123456789ABCDE/x",
                               "GIV 7:0123456789ABCDEF0123456789ABCDEG/x", "GIV 99999999999:0123456789ABCDEF0123456789ABCDEF/x"})
        EXPECT_FALSE(GivLine::parse(broken)) << broken;
}

TEST(Protocol, ListeningAddressesNamedInAHandshake)
{
    const uint32_t socketIp = 0x7F000002;
    struct Case {
        const char* headers;
        std::optional<QString> expected;
    };
    // Listen-IP is preferred over Node when both appear. X-Nodes is not one of the headers read,
    // and a value with no address and port yields nothing.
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
    // The piece stops mid-value, so the reader must keep the partial line and report NeedMore.
    EXPECT_EQ(reader.feed("GNUTELLA/0.6 200 OK\r\nUser-Agent: Peer/1.0\r\nX-Try-Ultrapeers: 1.2.3.4:6346,",
                          block, rest),
              HandshakeReader::Result::NeedMore);
    // The leading space folds that line onto X-Try-Ultrapeers, and the lower-case repeat adds its
    // value to the same header. Of the five entries, the one without a port gets 6346, while "bad"
    // and port 70000 are dropped, leaving three.
    EXPECT_EQ(reader.feed("\r\n 5.6.7.8 2004-12-18T23:47Z, bad, 9.9.9.9:70000\r\nx-try-ultrapeers: "
                          "10.0.0.1:6350\r\nX-Ultrapeer: True\r\n\r\nBINARY",
                          block, rest),
              HandshakeReader::Result::Complete);
    EXPECT_EQ(block.statusCode(), 200);
    EXPECT_EQ(block.header("user-agent"), QByteArray("Peer/1.0"));
    EXPECT_EQ(block.header("X-Ultrapeer"), QByteArray("True"));
    // Bytes after the blank line come back in rest for the caller to parse as the next stage.
    EXPECT_EQ(rest, QByteArray("BINARY"));
    const QList<HostAddress> hosts = ParseTryHosts(block.header("X-Try-Ultrapeers"));
    ASSERT_EQ(hosts.size(), 3);
    EXPECT_EQ(hosts[0].text(), QStringLiteral("1.2.3.4:6346"));
    EXPECT_EQ(hosts[1].text(), QStringLiteral("5.6.7.8:6346"));
    EXPECT_EQ(hosts[2].text(), QStringLiteral("10.0.0.1:6350"));

    HandshakeReader bare;
    // Bare LF line ends are accepted, and a request line has no status, so statusCode reads 0.
    EXPECT_EQ(bare.feed("GNUTELLA CONNECT/0.6\nX-Ultrapeer: False\n\n", block, rest),
              HandshakeReader::Result::Complete);
    EXPECT_EQ(block.statusCode(), 0);
    EXPECT_EQ(block.startLine, QByteArray("GNUTELLA CONNECT/0.6"));

    HandshakeReader flood;
    QByteArray many = "GNUTELLA/0.6 200 OK\r\n";
    for (int i = 0; i < 200; ++i)
        many += "X-Header-" + QByteArray::number(i) + ": v\r\n";
    // Two hundred headers, or 40000 bytes without a line end, exceed the reader's limits. Once
    // broken, a reader keeps answering Broken even after a proper end arrives.
    EXPECT_EQ(flood.feed(many + "\r\n", block, rest), HandshakeReader::Result::Broken);
    HandshakeReader endless;
    EXPECT_EQ(endless.feed(QByteArray(40000, 'a'), block, rest), HandshakeReader::Result::Broken);
    EXPECT_EQ(endless.feed("\r\n\r\n", block, rest), HandshakeReader::Result::Broken);
}

TEST(Protocol, QueryHitsCarryPushProxiesInTheirTrailer)
{
    QueryHitPayload hit;
    hit.ip = 0x0A000001;
    hit.port = 6346;
    hit.results = {{7, 1000, QStringLiteral("Song.mp3"), {}}};
    hit.vendor = "TVRN";
    hit.needsPush = true;
    hit.serventGuid = QByteArray(16, '\x42');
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
    // Six bytes per entry, address big-endian then port little-endian: c0 00 02 01 ca 18 gives
    // 0xC0000201 and 6346.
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
    // With the list cleared, decode must report no proxies rather than fail.
    const auto none = QueryHitPayload::decode(hit.encode());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->pushProxies.empty());
}

TEST(Protocol, PushProxyVendorMessages)
{
    // LIME, selector 21 (15 00), version 2, and no data. matches also takes version 1, but not
    // selector 22 or the bare vendor.
    const QByteArray request = PushProxyRequest::encode();
    EXPECT_EQ(request, QByteArray("LIME") + hex("15 00 02 00"));
    EXPECT_TRUE(PushProxyRequest::matches(request));
    EXPECT_TRUE(PushProxyRequest::matches(QByteArray("LIME") + hex("15 00 01 00")));
    EXPECT_FALSE(PushProxyRequest::matches(QByteArray("LIME") + hex("16 00 02 00")));
    EXPECT_FALSE(PushProxyRequest::matches("LIME"));

    // Version 2 names the address then the port: 198.51.100.1:6346.
    EXPECT_EQ((PushProxyAcknowledgement{0xC6336401, 6346}.encode()),
              QByteArray("LIME") + hex("16 00 02 00 c6 33 64 01 ca 18"));
    struct Case {
        const char* what;
        QByteArray payload;
        std::optional<std::pair<uint32_t, uint16_t>> expected;
    };
    const QByteArray ack = QByteArray("LIME") + hex("16 00");
    // From version 2 the data is an address and port, or a port alone with address 0. A later
    // version with three bytes is read for its leading port. Version 1 needs all six bytes. A
    // missing or zero port, version 0, the request selector and another vendor are refused.
    const Case cases[] = {
        {"version 2: address and port", ack + hex("02 00 c6 33 64 01 ca 18"),
         std::pair<uint32_t, uint16_t>{0xC6336401, 6346}},
        {"version 2: the port alone", ack + hex("02 00 ca 18"), std::pair<uint32_t, uint16_t>{0, 6346}},
        {"a later version keeps the port first", ack + hex("03 00 ca 18 ff"),
         std::pair<uint32_t, uint16_t>{0, 6346}},
        {"version 1: address and port", ack + hex("01 00 c0 00 02 01 ca 18"),
         std::pair<uint32_t, uint16_t>{0xC0000201, 6346}},
        {"version 1 without its address", ack + hex("01 00 ca 18"), std::nullopt},
        {"no port", ack + hex("02 00 ca"), std::nullopt},
        {"port 0", ack + hex("02 00 00 00"), std::nullopt},
        {"version 0", ack + hex("00 00 ca 18"), std::nullopt},
        {"the request", request + hex("ca 18"), std::nullopt},
        {"another vendor", QByteArray("BEAR") + hex("16 00 02 00 ca 18"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = PushProxyAcknowledgement::decode(c.payload);
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->ip, c.expected->first) << c.what;
            EXPECT_EQ(decoded->port, c.expected->second) << c.what;
        }
    }
}

TEST(Protocol, PushProxyRequestsGoInTheHighestVersionThePeerLists)
{
    // encode takes the version to write. versionOf gives that version back for a request and 0 for
    // anything else, here an acknowledgement.
    EXPECT_EQ(PushProxyRequest::encode(1), QByteArray("LIME") + hex("15 00 01 00"));
    EXPECT_EQ(PushProxyRequest::versionOf(PushProxyRequest::encode(1)), 1);
    EXPECT_EQ(PushProxyRequest::versionOf(QByteArray("LIME") + hex("16 00 02 00")), 0)
        << "an acknowledgement";
    // A version 1 acknowledgement has the same six bytes.
    EXPECT_EQ((PushProxyAcknowledgement{0xC6336401, 6346}.encode(1)),
              QByteArray("LIME") + hex("16 00 01 00 c6 33 64 01 ca 18"));

    using Kinds = QList<VendorMessage::Kind>;
    struct Case {
        const char* what;
        QByteArray payload;
        std::optional<uint16_t> expected;
    };
    // versionListed picks the highest LIME/21 version in a Messages Supported list that this code
    // speaks: 2 when both 1 and 2 appear. Version 3 alone, another selector or vendor, and a
    // payload that is not Messages Supported give nothing.
    const Case cases[] = {
        {"version 1 only", VendorMessage::supported(Kinds{{"BEAR", 7, 1}, {"LIME", 21, 1}}).encode(), 1},
        {"both", VendorMessage::supported(Kinds{{"LIME", 21, 2}, {"LIME", 21, 1}}).encode(), 2},
        {"a version we do not speak", VendorMessage::supported(Kinds{{"LIME", 21, 3}}).encode(),
         std::nullopt},
        {"not listed", VendorMessage::supported(Kinds{{"LIME", 22, 2}, {"BEAR", 21, 1}}).encode(),
         std::nullopt},
        {"not a Messages Supported", PushProxyRequest::encode(1), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PushProxyRequest::versionListed(c.payload), c.expected) << c.what;
}

TEST(Protocol, ProxiedPushRequests)
{
    const QByteArray guid = hex("0123456789abcdef0123456789abcdef");
    ProxiedPush push;
    push.serventGuid = guid;
    push.index = 42;
    push.node = {0x7F000001, 7000};
    // The encoded request is read back through the same reader used for incoming connections, so
    // encode must produce a complete, well-formed head.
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
    // 16 bytes are 128 bits, filling 26 five-bit Base32 characters without padding.
    ASSERT_EQ(base32.size(), 26);
    struct Case {
        const char* what;
        QByteArray startLine;
        QByteArray node;
        bool valid;
        uint32_t index;
    };
    // The GUID comes as Base32 in ServerId, in any case and with padding allowed, or as 32 hex
    // digits in guid. When both appear they must agree. A numeric file value sets the index, else
    // it is 0. GET and HEAD are accepted, POST is not. The path must match exactly, a protocol
    // must follow, and X-Node must carry a non-zero port.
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
        // An empty node leaves the X-Node header out entirely.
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
    // recognise judges the first bytes of a connection. It answers NeedMore while they are still a
    // prefix of a push-proxy request, Yes once method, path and id key are seen, and No once they
    // differ. Method and path are matched regardless of case.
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
