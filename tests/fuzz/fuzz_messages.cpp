// SPDX-License-Identifier: GPL-3.0-or-later
// A peer's byte stream, cut into messages and each payload read by its type.
#include "gnutella/protocol/connectback.h"
#include "gnutella/protocol/messageframer.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/protocol/vendormessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    MessageFramer framer(16 * 1024);
    // Fed in uneven pieces, as reads arrive.
    size_t at = 0;
    // Piece sizes follow piece * 3 % 97 + 1: 1, 4, 13, 40, 24, 73, 26 and so on. They always fall
    // between 1 and 97, so each pass moves forward and messages get split at changing places.
    size_t piece = 1;
    Message message;
    while (at < size) {
        // The last piece is cut down to what is left of the input.
        const size_t length = std::min(piece, size - at);
        framer.feed(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length)));
        at += length;
        piece = piece * 3 % 97 + 1;
        // After each piece, every message that is now complete is drained. A message split over
        // several pieces is read once its last byte has arrived.
        while (framer.next(message) == MessageFramer::Result::Ready) {
            // Each payload goes to the reader for its header type. Types not listed here are
            // framed but not read.
            switch (message.header.type) {
            case Pong:
                PongPayload::decode(message.payload);
                break;
            case Query:
                QueryPayload::decode(message.payload);
                break;
            case Push:
                // A push that decodes must carry a 16-byte servent GUID.
                if (auto push = PushPayload::decode(message.payload))
                    if (push->serventGuid.size() != 16)
                        __builtin_trap();
                break;
            case QueryHit:
                if (auto hit = QueryHitPayload::decode(message.payload)) {
                    // Every result's audio texts and track must stay within AudioXml limits. A
                    // year, when present, must come back unchanged from yearOf.
                    for (const HitResult& r : hit->results)
                        if (r.audio.title.size() > AudioXml::MaxTextLength ||
                            r.audio.artist.size() > AudioXml::MaxTextLength ||
                            r.audio.album.size() > AudioXml::MaxTextLength ||
                            r.audio.genre.size() > AudioXml::MaxTextLength ||
                            r.audio.track > AudioXml::MaxTrack ||
                            (!r.audio.year.isEmpty() && AudioXml::yearOf(r.audio.year) != r.audio.year))
                            __builtin_trap();
                    if (hit->pushProxies.size() > QueryHitPayload::MaxPushProxies)
                        __builtin_trap();
                }
                break;
            case Vendor:
            case StandardVendor:
                // Both vendor types are tried against every vendor reader, since one payload may
                // match any of them. A connect-back or acknowledgement that decodes must name a
                // nonzero port.
                if (auto request = ConnectBackRequest::decode(message.payload))
                    if (request->port == 0)
                        __builtin_trap();
                (void)PushProxyRequest::matches(message.payload);
                (void)PushProxyCancel::matches(message.payload);
                if (auto ack = PushProxyAcknowledgement::decode(message.payload))
                    if (ack->port == 0)
                        __builtin_trap();
                // A list of supported kinds, when present, may hold at most MaxKinds entries.
                if (auto vendor = VendorMessage::decode(message.payload)) {
                    if (auto kinds = vendor->supportedKinds())
                        if (kinds->size() > VendorMessage::MaxKinds)
                            __builtin_trap();
                    (void)vendor->queryStatus();
                }
                break;
            default:
                break;
            }
        }
    }
    return 0;
}
