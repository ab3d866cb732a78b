// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloadsources.h"

#include "gnutella/protocol/base32.h"
#include "gnutella/transfer/downloadmanager.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace gnutella;

QByteArray content(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 1000) & 0xFF);
    return bytes;
}

QByteArray urnOf(const QByteArray& bytes)
{
    return "urn:sha1:" + Base32Encode(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
}

std::optional<ByteRange> requestedRange(const QByteArray& request, qint64 size)
{
    HttpHeadReader reader;
    HttpHead head;
    QByteArray rest;
    if (reader.feed(request, head, rest) != HttpHeadReader::Result::Complete)
        return std::nullopt;
    return ParseRange(head.header("Range"), size);
}

QByteArray partialHead(const ByteRange& range, qint64 total)
{
    return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + QByteArray::number(range.length()) +
           "\r\nContent-Range: bytes " + QByteArray::number(range.first) + '-' +
           QByteArray::number(range.last) + '/' + QByteArray::number(total) + "\r\n\r\n";
}

TestHttpServer::Script serving(const QByteArray& data, bool corrupt, int delayMs)
{
    return [data, corrupt, delayMs](const QByteArray& request, const auto& write, const auto&) {
        const auto range = requestedRange(request, data.size());
        if (!range)
            return;
        QByteArray body = data.mid(range->first, range->length());
        if (corrupt)
            body[0] = char(body[0] ^ 0x5A);
        write(partialHead(*range, data.size()));
        write(body);
        if (delayMs > 0)
            QThread::msleep(delayMs);
    };
}

TransferSource sourceOnPort(quint16 port)
{
    return {HostAddress{(127u << 24) | 1u, port}, 1, QStringLiteral("song.mp3")};
}

TransferSource sourceAt(const TestHttpServer& server)
{
    return sourceOnPort(quint16(server.port()));
}

Transfer transferOf(int32_t id, const QString& name, const QByteArray& data,
                    std::vector<TransferSource> sources)
{
    Transfer t;
    t.id = id;
    t.name = name;
    t.size = data.size();
    t.urn = urnOf(data);
    t.sources = std::move(sources);
    return t;
}

void expectFinished(const DownloadManager& manager, int32_t id, const TestFolder& music,
                    const QByteArray& data, int milliseconds)
{
    waitUntil([&] { return manager.find(id) && manager.find(id)->state == Transfer::Complete; },
              milliseconds);
    const Transfer* t = manager.find(id);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->state, Transfer::Complete);
    QFile done(music.file(t->finalName));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), data);
}
