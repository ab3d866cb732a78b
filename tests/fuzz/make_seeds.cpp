// SPDX-License-Identifier: GPL-3.0-or-later
// make_seeds DIR: writes the seed corpora of the fuzz targets: DIR/mp3 holds small files of
// every shape the MP3 readers know, DIR/gnutella message streams and GGEP blocks, and
// DIR/handshake handshake groups and host lists, DIR/http HTTP request and answer heads and GIV
// lines, DIR/link deflated message streams, DIR/state download state files, DIR/hostcache host
// lists and cache answers, DIR/answer source answers, DIR/request upload requests and
// DIR/instance the requests a second start sends to the running program, DIR/magnet magnet
// links, DIR/albumnames album file names as hits name them, DIR/texts titles, artists and
// file names as a library file may hold them, DIR/tracks track and disc numbers as tags write
// them, DIR/wishlist wishlist files, DIR/firstbytes what a new connection to the listening port
// opens with, and DIR/pictures covers, and pictures whose headers declare far more than their
// bytes hold.

#include "gnutella/protocol/base32.h"
#include "gnutella/protocol/connectback.h"
#include "gnutella/protocol/ggep.h"
#include "gnutella/protocol/linkcompression.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/protocol/pong.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/push.h"
#include "gnutella/protocol/pushproxymessages.h"
#include "gnutella/protocol/qrp.h"
#include "gnutella/protocol/query.h"
#include "gnutella/protocol/queryhit.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"
#include "gnutella/protocol/vendormessage.h"
#include "support/mp3builder.h"
#include "support/picturebuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Writes bytes to dir/name, replacing any earlier file of that name; a file that cannot be opened
// is skipped without a message, so the run still ends with 0.
void put(const QDir& dir, const char* name, const QByteArray& bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Builds the protocol seeds in the gnutella, handshake, thex, qrp, http, link, browse, answer,
// request, instance, firstbytes, magnet, texts, tracks, albumnames and wishlist folders under
// root. Payloads built early (query, hit, rich) are reused by later folders, so they must be built
// before those folders are written.
void writeGnutellaSeeds(const QDir& root)
{
    using namespace gnutella;
    const QDir messages(root.filePath(QStringLiteral("gnutella")));
    const QDir handshakes(root.filePath(QStringLiteral("handshake")));
    // mkpath also makes missing parents, so root need not exist before the first call.
    QDir().mkpath(messages.path());
    QDir().mkpath(handshakes.path());
    PongPayload pong;
    pong.port = 6346;
    pong.ip = 0x7F000001;
    // Two GGEP extensions with short values give the pong seed extension data to read.
    pong.ggep = {{"DU", QByteArray("\x10\x0e", 2)}, {"UP", QByteArray("\x01\x05\x1e", 3)}};
    QueryPayload query;
    query.text = QStringLiteral("artist song");
    QueryPayload byHash;
    byHash.urns << "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ";
    // One result carrying a SHA-1 URN; hit is also the base that rich and proxied copy and extend.
    QueryHitPayload hit;
    hit.results = {{1, 4000000, QStringLiteral("Artist - Song.mp3"),
                    "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"}};
    hit.vendor = "TVRN";
    hit.serventGuid = QByteArray(16, '\x11');
    // Every message gets the same 16-byte GUID and the same remaining header values, so the seeds
    // differ only in type and payload.
    const auto message = [](uint8_t type, const QByteArray& payload) {
        return Message{{QByteArray(16, '\x22'), type, 3, 0, 0}, payload}.encode();
    };
    put(messages, "ping", message(Ping, {}));
    put(messages, "pong", message(Pong, pong.encode()));
    put(messages, "query", message(Query, query.encode()));
    put(messages, "query_urn", message(Query, byHash.encode()));
    put(messages, "hit", message(QueryHit, hit.encode()));
    // A copy of hit with a second result that has no URN, full audio details on the first result
    // and only a length in seconds on the second.
    QueryHitPayload rich = hit;
    rich.results.push_back({2, 3000000, QStringLiteral("Other - Tune.mp3"), {}});
    AudioInfo& song = rich.results[0].audio;
    song = {128, 250, QStringLiteral("Song"), QStringLiteral("Artist"), QStringLiteral("Album")};
    song.track = 7;
    song.year = QStringLiteral("1999");
    song.genre = QStringLiteral("Jazz");
    rich.results[1].audio.seconds = 187;
    put(messages, "hit_audio", message(QueryHit, rich.encode()));
    // Three messages back to back in one file, so a stream reader crosses a message boundary
    // twice.
    put(messages, "stream", message(Ping, {}) + message(QueryHit, hit.encode()) + message(Bye, "\xc8\x00ok"));
    put(messages, "push", message(Push, PushPayload{QByteArray(16, '\x11'), 1, 0x7F000001, 6346}.encode()));
    put(messages, "vendor_supported", message(Vendor, VendorMessage::supported(VendorMessage::understood()).encode()));
    // A status request and its response in one file.
    put(messages, "vendor_status",
        message(Vendor, VendorMessage::queryStatusRequest().encode()) +
            message(Vendor, VendorMessage::queryStatusResponse(42).encode()));
    put(messages, "connectback", message(Vendor, ConnectBackRequest{6346}.encode()));
    // Three vendor messages in sequence: the request, an acknowledgement naming an address and
    // port, and the cancel.
    put(messages, "pushproxy",
        message(Vendor, PushProxyRequest::encode()) +
            message(Vendor, PushProxyAcknowledgement{0xC6336401, 6346}.encode()) +
            message(Vendor, PushProxyCancel::encode()));
    // The hit copied with needsPush set and two push proxies listed.
    QueryHitPayload proxied = hit;
    proxied.needsPush = true;
    proxied.pushProxies = {{0x7F000001, 6346}, {0x7F000002, 6347}};
    put(messages, "hit_proxies", message(QueryHit, proxied.encode()));
    // A bare GGEP block, not wrapped in a message, with a 21-byte and a 12-byte value.
    put(messages, "ggep", EncodeGgep({{"H", QByteArray(21, '\x01')}, {"ALT", QByteArray(12, '\x02')}}));
    const QDir trees(root.filePath(QStringLiteral("thex")));
    QDir().mkpath(trees.path());
    // Trees over 0, 1500 and 40000 bytes of 't', saved as tree0, tree1500 and tree40000; the size
    // passed to ThexTree::of is the count of bytes added, so each tree agrees with its declared
    // size.
    for (const int size : {0, 1500, 40000}) {
        TigerTree tree;
        tree.add(QByteArray(size, 't'));
        put(trees, qPrintable(QStringLiteral("tree%1").arg(size)), ThexTree::of(tree, size, 4096).encode());
    }
    const QDir tables(root.filePath(QStringLiteral("qrp")));
    QDir().mkpath(tables.path());
    QueryRouteTable table(1024);
    table.addKeywords(QStringLiteral("some words here"));
    QByteArray stream;
    // Joins the payloads of every table message with one 0xFF byte between them and none before
    // the first: payloads A and B give A, 0xFF, B.
    for (const Message& m : table.messages())
        stream += (stream.isEmpty() ? QByteArray() : QByteArray(1, '\xFF')) + m.payload;
    put(tables, "table", stream);
    // Handshake groups each end in a blank line; refused carries a try list whose second entry has
    // no port and a timestamp after it, and continued has a header value that goes on onto a line
    // starting with a space.
    put(handshakes, "connect", "GNUTELLA CONNECT/0.6\r\nUser-Agent: Tavrin/1.0.0\r\nX-Ultrapeer: False\r\n"
                               "Accept-Encoding: deflate\r\n\r\n");
    put(handshakes, "refused", "GNUTELLA/0.6 503 Full\r\nX-Try-Ultrapeers: 1.2.3.4:6346, 5.6.7.8 "
                               "2004-12-18T23:47Z\r\n\r\n");
    put(handshakes, "continued", "GNUTELLA/0.6 200 OK\r\nX-Try: 1.2.3.4,\r\n 9.9.9.9:6347\r\n\r\n");

    const QDir http(root.filePath(QStringLiteral("http")));
    QDir().mkpath(http.path());
    put(http, "request", "GET /uri-res/N2R?urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ HTTP/1.1\r\n"
                         "Host: 127.0.0.1:6346\r\nRange: bytes=0-262143\r\nConnection: Keep-Alive\r\n\r\n");
    // Declares Content-Length 100 but only four body bytes follow the head.
    put(http, "partial", "HTTP/1.1 206 Partial Content\r\nContent-Length: 100\r\n"
                         "Content-Range: bytes 100-199/5000\r\nX-Alt: 1.2.3.4:6346, 5.6.7.8\r\n\r\nbody");
    // The push-proxy request is written twice: once encoded by ProxiedPush, and once as a
    // hand-written GET with the GUID in hex.
    ProxiedPush proxiedPush{QByteArray::fromHex("0123456789abcdef0123456789abcdef"), 3, {0x7F000001, 6346}};
    put(http, "push_proxy", proxiedPush.encode());
    put(http, "push_proxy_hex",
        "GET /gnet/push-proxy?guid=0123456789abcdef0123456789abcdef HTTP/1.1\r\n"
        "X-Node: 127.0.0.1:6346\r\n\r\n");
    put(http, "giv", GivLine{1, QByteArray(16, '\x11'), QStringLiteral("Artist - Song.mp3")}.encode());
    // A 503 answer carrying a suffix range, bytes=-500, that has no start.
    put(http, "busy", "HTTP/1.1 503 Busy\r\nRetry-After: 60\r\nRange: bytes=-500\r\n\r\n");

    const QDir link(root.filePath(QStringLiteral("link")));
    QDir().mkpath(link.path());
    // The uncompressed stream of ping, query and hit that link deflates.
    const QByteArray plainStream = message(Ping, {}) + message(Query, query.encode()) + message(QueryHit, hit.encode());
    Deflater deflater;
    // Both pieces of this seed come from one Deflater object, with the Bye compressed in a second
    // call after the stream; zeros uses a new Deflater.
    put(link, "deflated", deflater.compress(plainStream) + deflater.compress(message(Bye, "\xc8\x00ok")));
    // Four copies of a ping with 60000 zero bytes of payload, compressed in one call: a small file
    // that inflates to far more bytes than it holds.
    put(link, "zeros", Deflater().compress(message(Ping, QByteArray(60000, '\0')).repeated(4)));

    const QDir browse(root.filePath(QStringLiteral("browse")));
    QDir().mkpath(browse.path());
    const QByteArray hits = message(QueryHit, hit.encode()) + message(QueryHit, rich.encode());
    const QByteArray packets = "HTTP/1.1 200 OK\r\nContent-Type: application/x-gnutella-packets\r\n";
    // The same hits served two ways: plain with a Content-Length equal to their size, and deflated
    // with no Content-Length at all.
    put(browse, "plain", packets + "Content-Length: " + QByteArray::number(hits.size()) + "\r\n\r\n" + hits);
    put(browse, "deflated", packets + "Content-Encoding: deflate\r\n\r\n" + Deflater().compress(hits));

    const QDir answers(root.filePath(QStringLiteral("answer")));
    QDir().mkpath(answers.path());
    // 786432 bytes (3 × 256 × 1024) of 'x'; the seeds only take prefixes of it: 1000 bytes, 600
    // bytes, and 614400 for the tree.
    const QByteArray body(3 * 256 * 1024, 'x');
    // Declares the whole 614400-byte range but carries only 1000 body bytes, with an X-Alt list of
    // two entries.
    put(answers, "partial", "HTTP/1.1 206 Partial Content\r\nContent-Length: 614400\r\n"
                            "Content-Range: bytes 0-614399/614400\r\nX-Alt: 127.0.0.1:6346, 10.0.0.1:80\r\n\r\n" +
                                body.left(1000));
    // Declares 614400 bytes and a closing connection, with only 600 body bytes sent.
    put(answers, "whole", "HTTP/1.1 200 OK\r\nContent-Length: 614400\r\nConnection: close\r\n\r\n" + body.left(600));
    // A queued answer whose six-byte body matches its Content-Length.
    put(answers, "queued", "HTTP/1.1 503 Queued\r\nX-Queue: position=2,length=5,pollMin=0,pollMax=0\r\n"
                           "Content-Length: 6\r\n\r\nqueued");
    put(answers, "busy", "HTTP/1.0 503 Busy\r\nRetry-After: 5\r\n\r\n");
    put(answers, "gone", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // A run's answer naming the tree (even-sized: read as a run), and the tree's answer (odd-sized:
    // read as the answer to a tree request).
    QByteArray named = "HTTP/1.1 206 Partial Content\r\nContent-Length: 614400\r\n"
                       "Content-Range: bytes 0-614399/614400\r\nX-Thex-URI: /uri-res/N2X?urn:sha1:A;" +
                       Base32Encode(QByteArray(24, 'r')) + "\r\n\r\n" + body.left(1000);
    // An odd-sized named gains one 'x': a size of 1301 would become 1302.
    if (named.size() % 2)
        named += 'x';
    put(answers, "named", named);
    TigerTree answerTree;
    answerTree.add(body.left(614400));
    // The tree is built over the first 614400 bytes, the length the answers above declare, and its
    // encoded form is the body of the tree answer.
    const QByteArray thex = ThexTree::of(answerTree, 614400, 64 * 1024).encode();
    // Content-Length is the encoded tree's own size, so head and body agree.
    QByteArray treeAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\nContent-Length: " +
                            QByteArray::number(thex.size()) + "\r\n\r\n" + thex;
    if (treeAnswer.size() % 2 == 0)
        treeAnswer.insert(treeAnswer.indexOf("\r\n\r\n"), "\r\nX: y");
    put(answers, "tree", treeAnswer);

    const QDir requests(root.filePath(QStringLiteral("request")));
    QDir().mkpath(requests.path());
    // Three requests pipelined in one file: a GET with a closed range, a HEAD by URN, and an
    // HTTP/1.0 GET for the last ten bytes with keep-alive.
    put(requests, "pipelined", "GET /get/1/Band%20-%20Song.mp3 HTTP/1.1\r\nRange: bytes=0-99\r\n\r\n"
                               "HEAD /uri-res/N2R?urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ HTTP/1.1\r\n\r\n"
                               "GET /get/1/x HTTP/1.0\r\nRange: bytes=-10\r\nConnection: keep-alive\r\n\r\n");
    // An open-ended range, 2990-, together with a queue header.
    put(requests, "queued", "GET /get/1/a HTTP/1.1\r\nX-Queue: 0.1\r\nRange: bytes=2990-\r\n\r\n");
    put(requests, "tls_upgrade", "GET /get/1/a HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: TLS/1.0\r\n\r\n");
    // The index 4294967296 is 2^32, one past what 32 bits hold; the path climbs with .., the range
    // starts after it ends, and a second request follows with version HTTP/2.
    put(requests, "odd", "GET /get/4294967296/../../etc HTTP/1.1\r\nRange: bytes=5-1\r\n\r\nHEAD / HTTP/2\r\n\r\n");

    const QDir instance(root.filePath(QStringLiteral("instance")));
    QDir().mkpath(instance.path());
    // A header line, then lines starting with '=', closed by an empty line; magnet adds a
    // percent-encoded link, two percent-encoded words and one empty '=' entry.
    put(instance, "show", "TAVRIN-SHOW 1\n\n");
    put(instance, "magnet", "TAVRIN-SHOW 1\n=magnet%3A%3Fxt%3Durn%3Asha1%3AABC\n=two%20words\n=\n\n");

    const QDir firstBytes(root.filePath(QStringLiteral("firstbytes")));
    QDir().mkpath(firstBytes.path());
    // A TLS 1.2 ClientHello: record and handshake headers, version, 32 random bytes, no session,
    // one cipher suite, no compression.
    QByteArray hello =
        QByteArray::fromHex("0303") + QByteArray(32, '\x5a') + QByteArray::fromHex("000002c02f0100");
    // The handshake body is prefixed with its size in two bytes, high first, and the record in the
    // next statement is prefixed the same way, so both lengths match what follows them: hello is
    // 41 bytes (2 + 32 + 7) before this line and 45 after, so both high bytes are zero.
    hello = QByteArray::fromHex("0100") + char(hello.size() >> 8) + char(hello.size()) + hello;
    put(firstBytes, "tls_hello",
        QByteArray::fromHex("160301") + char(hello.size() >> 8) + char(hello.size()) + hello);
    // Opens like a TLS record whose length field is ffff, 65535 bytes, yet only a Gnutella
    // handshake follows.
    put(firstBytes, "tls_garbage", QByteArray::fromHex("160301ffff") + "GNUTELLA CONNECT/0.6\r\n\r\n");
    put(firstBytes, "handshake", "GNUTELLA CONNECT/0.6\r\nUser-Agent: x\r\nX-Ultrapeer: False\r\n\r\n");
    put(firstBytes, "request", "GET /get/1/a HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n");
    put(firstBytes, "giv", "GIV 1:0123456789ABCDEF0123456789ABCDEF/a\n\n");
    // Just two newlines, the whole of what this seed holds.
    put(firstBytes, "connect_back", "\n\n");

    const QDir magnets(root.filePath(QStringLiteral("magnet")));
    QDir().mkpath(magnets.path());
    // One SHA-1 topic, a display name with '+' for a space and a percent-encoded two-byte
    // character, and an exact length.
    put(magnets, "whole",
        "magnet:?xt=urn:sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5&dn=Band+-+Song%20%C3%84.mp3&xl=123");
    // Numbered topics xt.1 and xt.2, one a hex info hash and one a bitprint, and an exact length
    // of 20 digits, beyond the 18446744073709551615 an unsigned 64-bit integer holds.
    put(magnets, "topics",
        "magnet:?xt.1=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a&xt.2=urn:bitprint:"
        "VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5.ABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFG&xl=99999999999999999999");

    // Title, artist and file name, parted by 0x1F: UTF-8, Latin-1, a byte order mark, characters
    // above U+FFFF, a cut character and a zero.
    const QDir texts(root.filePath(QStringLiteral("texts")));
    QDir().mkpath(texts.path());
    put(texts, "plain", "Harbour Lights\x1F" "Glass Arcade\x1F" "Glass Arcade - Harbour Lights.mp3");
    // The literal is split after \x1F because a hex escape takes every hex digit that follows:
    // kept as one string, \x1F followed by caf would read c, a and f into a single escape.
    put(texts, "mixed", "\xC3\x89t\xC3\xA9 \xF0\x9F\x8E\xB5\x1F" "caf\xE9\x1F" "\xEF\xBB\xBFname\xE6\x9D");
    // The length 8 is given so the embedded zero byte stays; built from the literal alone the
    // array would end at the first zero, after one byte.
    put(texts, "zero", QByteArray("a\0b\x1F\x1F\xEF\xBF\xBF", 8));
    // A file name with stray bytes, an encoded surrogate, and a character whose low half lies where
    // stray bytes are read to.
    put(texts, "names", "Stray\x1F/music\x1F" "c-\xC0\x80\xF0\x9F\xFF\xED\xB3\xBF\xF0\x90\x82\x80.mp3");

    const QDir tracks(root.filePath(QStringLiteral("tracks")));
    QDir().mkpath(tracks.path());
    // Track numbers: a bare one, a padded number with a total, a number above its total, and one
    // with many leading zeros.
    put(tracks, "plain", "7");
    put(tracks, "of", " 03 / 12 ");
    put(tracks, "above", "99/3");
    put(tracks, "long", "0000000000000000000000000001/2");

    // Album file names: each shape, folders with a disc, and numbers out of range.
    const QDir albumNames(root.filePath(QStringLiteral("albumnames")));
    QDir().mkpath(albumNames.path());
    // Album names: artist, album, track and title parted by " - "; the short numbered form; a
    // backslash path with a CD2 folder; hyphens without spaces and a disc part; and out-of-range
    // numbers with a four-byte character.
    put(albumNames, "full", "Glass Arcade - Harbour Lights - 01 - Low Tide.mp3");
    put(albumNames, "short", "01. Low Tide.mp3");
    put(albumNames, "folders", "music\\Glass Arcade - Harbour Lights\\CD2\\03 - Pier.mp3");
    put(albumNames, "disc", "Band-Album-Disc 1-000000000009-Song_x.mp3");
    put(albumNames, "range", "Band - 250 - 12 Song - CD99 - \xF0\x9F\x8E\xB5.mp3");

    // Wishlist files: wishes of each mode, a damaged line between them, and a cut last line.
    const QDir wishlist(root.filePath(QStringLiteral("wishlist")));
    QDir().mkpath(wishlist.path());
    // A song wish: tab-separated fields after "wish", text percent-encoded, a comma-parted list
    // holding an encoded '|' (%7C) inside one entry, and a trailing tab leaving the last field
    // empty.
    const QByteArray songWish = "wish\t2\t1\tGlass%20Arcade\tLow%20Tide\t192\t9000000\t1\t0\t1700000000\t2\t"
                                "Glass%20Arcade%20-%20Low%20Tide.mp3\turn%3Asha1%3Aabc,a.mp3%7C1234\t";
    // An album wish with empty fields and zeros, its last field a comma-parted list, and no
    // trailing tab.
    const QByteArray albumWish = "wish\t3\t0\tGlass%20Arcade\tHarbour\t0\t0\t0\t1\t0\t0\t\t\tTide,Pier";
    // The three wishes end with LF, CRLF and LF, so both line ends occur in one file.
    put(wishlist, "modes", songWish + "\n" + albumWish + "\r\nwish\t0\t0\tlive%201999\t\t0\t0\t0\t2\t0\t0\t\t\t\n");
    // The junk line sits between a whole wish and the album wish cut to 20 bytes, wish, 3, 0 and
    // Glass%20Arc, cut inside its fourth field with no newline after it.
    put(wishlist, "damaged", songWish + "\n\x01\xFFjunk\twish\n" + albumWish.left(20));
}

// One state file, version 1, with three downloads: a full entry with two sources, one reached by
// address and index and one by push with only a GUID; an entry whose name and partial climb with
// .. and whose size is 2^40; and one whose folder holds a .. part.
void writeStateSeeds(const QDir& root)
{
    const QDir states(root.filePath(QStringLiteral("state")));
    QDir().mkpath(states.path());
    const QJsonArray sources{QJsonObject{{"address", "127.0.0.1:6346"}, {"index", 1}, {"name", "Band - Song.mp3"}},
                             QJsonObject{{"address", ""}, {"guid", "00112233445566778899aabbccddeeff"}, {"push", true}}};
    const QJsonArray downloads{
        QJsonObject{{"id", 7}, {"name", "Band - Song.mp3"}, {"size", 600000}, {"urn", "urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"},
                    {"state", 2}, {"partial", "7 - Band - Song.mp3"}, {"held", "Aw=="}, {"sources", sources}},
        QJsonObject{{"id", 8}, {"name", "../x"}, {"size", qint64(1) << 40}, {"state", 0}, {"partial", "../../x"}},
        QJsonObject{{"id", 9}, {"name", "Song.mp3"}, {"size", 1000}, {"state", 2}, {"partial", "9 - Song.mp3"},
                    {"folder", "Band/../Album"}}};
    put(states, "two", QJsonDocument(QJsonObject{{"version", 1}, {"downloads", downloads}}).toJson());
}

// Small 40×30 covers as PNG, JPEG and interlaced PNG, then pictures whose headers claim far larger
// sizes than their bytes hold.
void writePictureSeeds(const QDir& root)
{
    const QDir pictures(root.filePath(QStringLiteral("pictures")));
    QDir().mkpath(pictures.path());
    put(pictures, "cover.png", picture::encoded({40, 30}, "PNG"));
    put(pictures, "cover.jpg", picture::encoded({40, 30}, "JPG"));
    put(pictures, "interlaced.png", picture::interlacedPng({40, 30}));
    // Names become huge.png, huge.jpg, huge.gif and huge.bmp, since toLower lowers the whole name;
    // constData stays valid through put because the temporary lives to the end of the full
    // expression.
    for (const char* format : {"PNG", "JPG", "GIF", "BMP"})
        put(pictures, QByteArray("huge.").append(format).toLower().constData(),
            picture::claiming(format, {60000, 60000}));
    // A JPEG claiming 4000×4000 with full chroma.
    put(pictures, "full_chroma.jpg", picture::claimingFullChromaJpeg({4000, 4000}));
}

void writeHostCacheSeeds(const QDir& root)
{
    using namespace gnutella;
    const QDir caches(root.filePath(QStringLiteral("hostcache")));
    QDir().mkpath(caches.path());
    // Host lines with and without a timestamp, a junk line and an address with an octet of 999;
    // lines end in CRLF or a bare LF.
    put(caches, "hosts", "10.1.1.1:6346 2004-12-18T23:47Z\r\n10.1.1.2:6347\r\njunk\n999.1.1.1:5\r\n");
    // Cache URLs with lower and upper case http schemes, and an ftp one.
    put(caches, "webcaches", "http://cache.example.org/gwc.php\r\nHTTP://Other.example.org/\r\nftp://no/\r\n");
    put(caches, "gwc2", "H|10.1.1.1:6346|3600\nU|http://cache.example.org/gwc.php|100\rI|pong|Cache 1.0|gnutella\n");
    PongPayload pong;
    pong.ip = 0x0A000009;
    pong.port = 4876;
    // A pong with a 12-byte IPP value and an empty UDPHC extension, wrapped in its own message
    // with a GUID of 16 0x33 bytes.
    pong.ggep = {{"IPP", QByteArray::fromHex("0a000001ca180a000002cb18")}, {"UDPHC", {}}};
    put(caches, "udp_pong", Message{{QByteArray(16, '\x33'), Pong, 1, 0, 0}, pong.encode()}.encode());
}

} // namespace

// Writes every seed folder under the directory named by its one argument; any other argument count
// prints the usage and returns 2, and a file that cannot be written still leaves the result at 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    // The picture seeds need Qt's image plugins: with an application object they are loaded and
    // unloaded as in the program (without one the sanitizer build's leak check fails at exit).
    QCoreApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QDir dir(root.filePath(QStringLiteral("mp3")));
    // The mp3 folder is made here, and the writers called next make their own folders.
    QDir().mkpath(dir.path());
    writeGnutellaSeeds(root);
    writeStateSeeds(root);
    writeHostCacheSeeds(root);
    writePictureSeeds(root);
    using namespace mp3;
    // Header overrides: mode 3 for mono, an MPEG-2 header with bit rate index 8, and a layer II
    // MPEG-2.5 header with sample rate index 2 and bit rate index 14; members left unset, and {}
    // below, keep the Header defaults.
    Header mono;
    mono.mode = 3;
    Header mpeg2;
    mpeg2.version = Mpeg2;
    mpeg2.bitRateIndex = 8;
    Header layer2;
    layer2.layer = Layer2;
    layer2.version = Mpeg25;
    layer2.sampleRateIndex = 2;
    layer2.bitRateIndex = 14;
    // The ID3v1 block carries genre number 17, the same number the TCON frame below gives as
    // (17)Rock.
    const QByteArray v1 = id3v1("Title", "Artist", "Album", "2001", 17);
    // Frames in Latin-1 and in UTF-16 with the bool flag false and true, and a genre written as a
    // number in parentheses followed by its name.
    const QList<Frame> frames = {{"TIT2", latin1Text("Title")},
                                 {"TPE1", utf16Text(QStringLiteral("Artist"), false)},
                                 {"TALB", utf16Text(QStringLiteral("Album"), true)},
                                 {"TYER", latin1Text("2001")},
                                 {"TCON", latin1Text("(17)Rock")}};
    put(dir, "cbr.mp3", stream({}, 6000));
    // A 2.3 tag before the frames and the v1 block after them, so the audio sits between two tags.
    put(dir, "cbr_tags.mp3", id3v2(3, frames, 20) + stream({}, 6000) + v1);
    // VBR streams marked by a Xing header, a VBRI header (with one extra argument, 36), and a Xing
    // header over mono frames.
    put(dir, "xing.mp3", vbrStream({}, "Xing", 100, 40000, 5000));
    put(dir, "vbri.mp3", vbrStream({}, "VBRI", 100, 40000, 5000, 36));
    put(dir, "mono_xing.mp3", vbrStream(mono, "Xing", 100, 40000, 5000));
    put(dir, "mpeg2.mp3", stream(mpeg2, 5000));
    // 1500 zero bytes come before the first frame.
    put(dir, "layer2_long_frames.mp3", QByteArray(1500, '\0') + stream(layer2, 9000));
    put(dir, "v22.mp3", id3v2(2, {{"TT2", latin1Text("Old")}, {"TP1", latin1Text("Band")}}) +
                            stream({}, 3000));
    // Flags 0x10, the ID3v2.4 footer flag, as the name says.
    put(dir, "v24_footer.mp3", id3v2(4, frames, 0, 0x10) + stream({}, 3000));
    Frame plain{"APIC", QByteArray(300, '\x01')};
    plain.plainSizeInV4 = true;
    // A 2.4 tag whose 300-byte picture frame is set plainSizeInV4, with a title frame after it.
    put(dir, "v24_plain.mp3", id3v2(4, {plain, {"TIT2", latin1Text("x")}}, 10) + stream({}, 3000));
    const QList<Frame> wide = {{"TIT2", utf8Text(QString::fromUtf8("Tïtle ∞"))},
                               {"TPE1", utf16BigEndianText(QStringLiteral("Artist"))},
                               {"TCON", utf8Text(QStringLiteral("17"))}};
    // Both tags carry an extended header passed as raw bytes, 12 for 2.4 and 10 for 2.3, sized
    // explicitly because they hold zeros.
    put(dir, "v24_utf8_extended.mp3",
        id3v2(4, wide, 10, 0, QByteArray("\0\0\0\x0C\x01\x20\x05\x01\x02\x03\x04\x05", 12)) +
            stream({}, 3000));
    put(dir, "v23_extended.mp3",
        id3v2(3, frames, 10, 0, QByteArray("\0\0\0\x06\0\0\0\0\0\0", 10)) + stream({}, 3000));
    // Pictures and lyrics: APIC and USLT in 2.3 (one a front cover), unsynchronised 2.4 frames
    // with a data length, 2.2 PIC and ULT.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\xFF\0\xFF\xD9", 15);
    // Each frame body gives its length, 17, 19 and 16, because it holds zero bytes; the literals
    // break before back, d and eng since b, d and e are hex digits that would join the escape
    // before them.
    put(dir, "v23_pictures_lyrics.mp3",
        id3v2(3,
              {{"APIC", QByteArray("\0image/png\0\x04"
                                   "back\0",
                                   17) +
                            "\x89PNG\r\n\x1a\n"},
               {"APIC", QByteArray("\x01image/jpeg\0\x03\xFF\xFE"
                                   "d\0\0\0",
                                   19) +
                            jpeg},
               {"USLT", QByteArray("\x01"
                                   "eng\xFF\xFE\0\0\xFF\xFEl\0a\0\n\0",
                                   16)}},
              10) +
            stream({}, 3000));
    // These frames pass a third member, 0x03 for the picture and 0x40 for the lyrics, which the
    // other frames leave out.
    put(dir, "v24_unsynchronised.mp3",
        id3v2(4,
              {{"APIC", QByteArray("\0\0\0\x20\x03image/jpeg\0\x03\0", 18) + jpeg, 0x03},
               {"USLT",
                QByteArray("\x03"
                           "eng\0text\0",
                           10),
                0x40}},
              10) +
            stream({}, 3000));
    // Version 2.2 names the picture format in three letters, JPG, and uses three-letter frame IDs.
    put(dir, "v22_pic_ult.mp3",
        id3v2(2, {{"PIC", QByteArray("\0JPG\x03\0", 6) + jpeg}, {"ULT", QByteArray("\0eng\0words", 10)}}) +
            stream({}, 3000));
    // Two TXXX frames sized 31 and 27: a zero, the 21-letter description, a zero, then the value;
    // the literal is split before 0.98 so its 0 does not join the \0 escape as an octal digit.
    put(dir, "replaygain.mp3",
        id3v2(4, {{"TXXX", QByteArray("\0REPLAYGAIN_TRACK_GAIN\0-6.20 dB", 31)},
                  {"TXXX", QByteArray("\0REPLAYGAIN_ALBUM_PEAK\0""0.98", 27)}}) +
            stream({}, 3000));
    // The ID3v1 block alone with no frames before it, then tiny: the ten bytes of an ID3v2 header
    // with nothing after them.
    put(dir, "v1_only.bin", v1);
    put(dir, "tiny.bin", QByteArray("ID3\x03\0\0\0\0\0\x7F", 10));
    return 0;
}
