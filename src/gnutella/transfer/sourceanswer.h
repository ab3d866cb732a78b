// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gnutella/transfer/httphead.h"

#include <optional>

namespace gnutella {

// What a source's answer to a request for a run of a file says, judged from its head alone:
// whether it is another file's, a place in the source's queue or a busy source's wait, and
// whether the bytes that follow are the run asked for.
class SourceAnswer final {
public:
    explicit SourceAnswer(const HttpHead& head) : m_head(head) {}

    // The answer names a SHA-1 other than urn ("X-Gnutella-Content-URN", "X-Content-URN"): the
    // source is sending another file.
    bool namesAnotherFile(const QByteArray& urn) const;
    // A 503, or a 404 or 410: the source does not have the file.
    bool busy() const { return m_head.status() == 503; }
    bool notFound() const { return m_head.status() == 404 || m_head.status() == 410; }
    // For a busy answer on a connection the source keeps open: the place in its queue, unless it
    // wants to hear from us only after so long that it is as good as busy.
    std::optional<QueuePlace> queuePlace(bool closing) const;
    // How long a busy source asks us to wait (Retry-After), within bounds.
    qint64 busyWaitMs() const;
    // A 206 or a 200: the answer sends bytes of the file.
    bool sendsFile() const { return m_head.status() == 206 || m_head.status() == 200; }
    // The bytes are the run from first to last of a file of size: the range asked for, or the
    // whole file when the run starts it.
    bool fitsRun(int64_t first, int64_t last, int64_t size) const;
    // The source closes the connection after this answer; the rest of a whole file sent for a run
    // that ends before the file does would arrive where the next answer is expected.
    bool closesAfter(int64_t last, int64_t size) const;

private:
    bool keptOpen() const;

    const HttpHead& m_head;
};

} // namespace gnutella
