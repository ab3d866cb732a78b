// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/httphead.h"
#include "gnutella/transfer/transfer.h"
#include "support/testfolder.h"
#include "support/testhttpserver.h"

#include <optional>

namespace gnutella {
class DownloadManager;
}

// The files the download tests fetch, the sources that serve them on 127.0.0.1, and the checks
// of what landed.

// Bytes of a file of size that a test can tell apart from any shifted copy of them.
QByteArray content(int size);
// The file's "urn:sha1:" name.
QByteArray urnOf(const QByteArray& bytes);
// The range a request asks for, when it can be served from a file of size.
std::optional<gnutella::ByteRange> requestedRange(const QByteArray& request, qint64 size);
// The head of a 206 answer for range of a file of total bytes.
QByteArray partialHead(const gnutella::ByteRange& range, qint64 total);
// A source that answers one range request a connection, then closes it after delayMs; corrupt
// flips a byte of every answer.
TestHttpServer::Script serving(const QByteArray& data, bool corrupt = false, int delayMs = 0);
// A source on 127.0.0.1 at port, offering the file as index 1, "song.mp3".
gnutella::TransferSource sourceOnPort(quint16 port);
gnutella::TransferSource sourceAt(const TestHttpServer& server);
// A download of data, known by its urn.
gnutella::Transfer transferOf(int32_t id, const QString& name, const QByteArray& data,
                              std::vector<gnutella::TransferSource> sources);
// Waits for download id to complete; then the music folder holds data under its final name.
void expectFinished(const gnutella::DownloadManager& manager, int32_t id, const TestFolder& music,
                    const QByteArray& data, int milliseconds);
