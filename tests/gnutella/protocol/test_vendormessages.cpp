// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/vendormessage.h"
#include "hexbytes.h"

#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Protocol, VendorMessages)
{
    // Messages Supported listing BEAR/4 version 1 and LIME/21 version 2.
    const QByteArray supported = hex("00000000 0000 0000 0200 42454152 0400 0100 4c494d45 1500 0200");
    // The payload begins with an eight-byte vendor header, then a two-byte little-endian count of
    // 2, then one eight-byte entry per kind (vendor, selector, version), which makes 26 bytes in
    // all.
    const auto message = VendorMessage::decode(supported);
    ASSERT_TRUE(message);
    const auto kinds = message->supportedKinds();
    ASSERT_TRUE(kinds);
    EXPECT_EQ(*kinds, (QList<VendorMessage::Kind>{{"BEAR", 4, 1}, {"LIME", 21, 2}}));
    // Encoding the decoded kinds again must give back the same bytes, so decode and supported()
    // agree on order and layout.
    EXPECT_EQ(VendorMessage::supported(*kinds).encode(), supported);
    // Twenty bytes keep the count and one whole entry but only two bytes of the second, so the
    // declared count of 2 runs past the data.
    EXPECT_FALSE(VendorMessage::decode(supported.left(20))->supportedKinds()) << "count beyond the bytes";

    // Query status: the request is BEAR/11 version 1 with no data; the answer BEAR/12 version 1
    // with the results kept, two bytes little-endian.
    EXPECT_EQ(VendorMessage::queryStatusRequest().encode(), hex("42454152 0b00 0100"));
    EXPECT_TRUE(VendorMessage::decode(hex("42454152 0b00 0100"))->isQueryStatusRequest());
    // Each case pairs a payload with the kept count that queryStatus() should read, or nullopt
    // when it should read none.
    struct Case {
        QByteArray payload;
        std::optional<uint16_t> kept;
    };
    // Top to bottom: a valid count of 42, the all-ones value read as StopQuery, a single data
    // byte, the right selector from another vendor, and a request with no data at all.
    const Case cases[] = {
        {hex("42454152 0c00 0100 2a00"), 42},
        {hex("42454152 0c00 0100 ffff"), VendorMessage::StopQuery},
        {hex("42454152 0c00 0100 2a"), std::nullopt},
        {hex("4c494d45 0c00 0100 2a00"), std::nullopt},
        {hex("42454152 0b00 0100"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VendorMessage::decode(c.payload)->queryStatus(), c.kept) << c.payload.toHex().constData();
    // 300 is 0x012C, which is written low byte first as 2c 01.
    EXPECT_EQ(VendorMessage::queryStatusResponse(300).encode(), hex("42454152 0c00 0100 2c01"));
    // 100000 does not fit in two bytes, so the response carries StopQuery instead.
    EXPECT_EQ(VendorMessage::queryStatusResponse(100000).queryStatus(), VendorMessage::StopQuery);
    // Seven bytes are one short of the eight-byte header, so decode gives no message at all, not
    // just no query status.
    EXPECT_FALSE(VendorMessage::decode(hex("42454152 0c00 01")));
}

TEST(Protocol, PushProxyVendorMessages)
{
    // With no argument the request is encoded as version 2.
    const QByteArray request = PushProxyRequest::encode();
    EXPECT_EQ(request, QByteArray("LIME") + hex("15 00 02 00"));
    EXPECT_TRUE(PushProxyRequest::matches(request));
    // matches() accepts either version of selector 21.
    EXPECT_TRUE(PushProxyRequest::matches(QByteArray("LIME") + hex("15 00 01 00")));
    // Selector 22 is the acknowledgement, not the request.
    EXPECT_FALSE(PushProxyRequest::matches(QByteArray("LIME") + hex("16 00 02 00")));
    // Four bytes hold the vendor alone and no selector or version.
    EXPECT_FALSE(PushProxyRequest::matches("LIME"));

    // Always version 2, whatever the request's: the address then the port, 198.51.100.1:6346.
    EXPECT_EQ((PushProxyAcknowledgement{0xC6336401, 6346}.encode()),
              QByteArray("LIME") + hex("16 00 02 00 c6 33 64 01 ca 18"));
    // Each case gives a label for the failure output, a payload, and the address and port
    // expected, or nullopt when decode should fail.
    struct Case {
        const char* what;
        QByteArray payload;
        std::optional<std::pair<uint32_t, uint16_t>> expected;
    };
    const QByteArray ack = QByteArray("LIME") + hex("16 00");
    // Addresses and ports are read in network byte order, so port 6346 (0x18CA) appears as ca 18;
    // a port with no address decodes with address 0, and a port of 0 is refused.
    const Case cases[] = {
        {"version 2: address and port", ack + hex("02 00 c6 33 64 01 ca 18"),
         std::pair<uint32_t, uint16_t>{0xC6336401, 6346}},
        {"version 2: the port alone", ack + hex("02 00 ca 18"), std::pair<uint32_t, uint16_t>{0, 6346}},
        {"a later version keeps the port first", ack + hex("03 00 ca 18 ff"),
         std::pair<uint32_t, uint16_t>{0, 6346}},
        {"version 1: the port alone", ack + hex("01 00 ca 18"), std::pair<uint32_t, uint16_t>{0, 6346}},
        {"version 1 with the address first, as some ultrapeers sent it", ack + hex("01 00 c0 00 02 01 ca 18"),
         std::pair<uint32_t, uint16_t>{0xC0000201, 6346}},
        {"no port", ack + hex("02 00 ca"), std::nullopt},
        {"port 0", ack + hex("02 00 00 00"), std::nullopt},
        {"version 0", ack + hex("00 00 ca 18"), std::nullopt},
        {"the request", request + hex("ca 18"), std::nullopt},
        {"another vendor", QByteArray("BEAR") + hex("16 00 02 00 ca 18"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = PushProxyAcknowledgement::decode(c.payload);
        // Asserting first keeps the dereferences of expected below from running when it is empty.
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->ip, c.expected->first) << c.what;
            EXPECT_EQ(decoded->port, c.expected->second) << c.what;
        }
    }
}

TEST(Protocol, PushProxyCancel)
{
    // The cancel is GTKG's selector 21, version 1.
    EXPECT_EQ(PushProxyCancel::encode(), QByteArray("GTKG") + hex("15 00 01 00"));
    EXPECT_TRUE(PushProxyCancel::matches(PushProxyCancel::encode()));
    // Any later version still matches, and trailing bytes are allowed.
    EXPECT_TRUE(PushProxyCancel::matches(QByteArray("GTKG") + hex("15 00 02 00 ff")));
    // The same selector under LIME is a request, so the vendor has to match as well.
    EXPECT_FALSE(PushProxyCancel::matches(PushProxyRequest::encode(1))) << "LIME's selector 21 is a request";
    EXPECT_FALSE(PushProxyCancel::matches(QByteArray("GTKG") + hex("07 00 01 00")));
    // A header cut to seven bytes has no whole version field.
    EXPECT_FALSE(PushProxyCancel::matches(QByteArray("GTKG") + hex("15 00 01")));
}

TEST(Protocol, PushProxyRequestsGoInTheHighestVersionThePeerLists)
{
    EXPECT_EQ(PushProxyRequest::encode(1), QByteArray("LIME") + hex("15 00 01 00"));
    EXPECT_EQ(PushProxyRequest::versionOf(PushProxyRequest::encode(1)), 1);
    // versionOf gives 0 for anything that is not a request.
    EXPECT_EQ(PushProxyRequest::versionOf(QByteArray("LIME") + hex("16 00 02 00")), 0)
        << "an acknowledgement";

    using Kinds = QList<VendorMessage::Kind>;
    struct Case {
        const char* what;
        QByteArray payload;
        std::optional<uint16_t> expected;
    };
    // versionListed picks the highest of versions 1 and 2 listed for LIME/21; a version outside
    // those two, another selector or vendor, or a payload that is not a Messages Supported gives
    // nullopt.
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

} // namespace
