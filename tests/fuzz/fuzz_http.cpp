// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP heads of upload requests, push-proxy requests and download answers, with the headers read
// from them, and the GIV line a pushed host sends first.
#include "gnutella/net/pushproxyserver.h"
#include "gnutella/protocol/handshake.h"
#include "gnutella/protocol/proxiedpush.h"
#include "gnutella/protocol/push.h"
#include "gnutella/transfer/httphead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto giv = GivLine::parse(bytes.left(bytes.indexOf('\n'))))
        if (giv->serventGuid.size() != 16)
            __builtin_trap();
    HttpHeadReader reader;
    HttpHead head;
    QByteArray rest;
    // Fed in two pieces, as a connection delivers it.
    HttpHeadReader::Result result = reader.feed(bytes.left(bytes.size() / 2), head, rest);
    if (result == HttpHeadReader::Result::NeedMore)
        result = reader.feed(bytes.mid(bytes.size() / 2), head, rest);
    (void)ProxiedPush::recognise(bytes);
    if (result != HttpHeadReader::Result::Complete)
        return 0;
    (void)head.status();
    if (const auto push = ProxiedPush::parse(head))
        if (push->serventGuid.size() != 16 || push->node.port == 0)
            __builtin_trap();
    // A proxy whose only leaf has the GUID the seeds use; the leaf stands for a connection the
    // server never touches, only hands back.
    static PushProxyServer proxy(PushProxyServer::Limits{1 << 30, 1 << 30, 60000});
    static const bool adopted = (proxy.adopt(QByteArray::fromHex("0123456789abcdef0123456789abcdef"),
                                             reinterpret_cast<Connection*>(&proxy)),
                                 true);
    (void)adopted;
    const PushProxyServer::Answer answer = proxy.answer(head, 0x7F000001);
    if ((answer.status == 202) != (answer.leaf != nullptr) ||
        (answer.status != 202 && answer.status != 400 && answer.status != 410))
        __builtin_trap();
    for (const int64_t fileSize : {int64_t(0), int64_t(1), int64_t(5000), int64_t(1) << 40})
        if (const auto range = ParseRange(head.header("Range"), fileSize))
            if (range->first < 0 || range->last < range->first || range->last >= fileSize)
                __builtin_trap();
    if (const auto contentRange = ParseContentRange(head.header("Content-Range")))
        (void)contentRange->range.length();
    ParseTryHosts(head.header("X-Alt"), 20);
    const QByteArray thexPath = ParseThexUri(head.header("X-Thex-URI"), QByteArray(24, 'r'));
    if (!thexPath.isEmpty() && (!thexPath.startsWith('/') || thexPath.contains(' ')))
        __builtin_trap();
    for (const QByteArray& urn : ParseSha1Urns(head.header("X-Gnutella-Content-URN")))
        if (urn.size() != 41 || !urn.startsWith("urn:sha1:"))
            __builtin_trap();
    const QueuePlace place = ParseQueue(head.header("X-Queue"));
    if (place.pollMaxSeconds < place.pollMinSeconds || place.pollMinSeconds < 0)
        __builtin_trap();
    return 0;
}
