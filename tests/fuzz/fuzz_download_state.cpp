// SPDX-License-Identifier: GPL-3.0-or-later
// The downloads' state file as it is read at start: whatever it says, the downloads it keeps stay
// within the limits of a live download, and writing them out and reading them again keeps them.
#include "gnutella/transfer/downloadstatecodec.h"
#include "gnutella/transfer/safename.h"

#include <QCoreApplication>

// A single QCoreApplication is built here, before any input, and kept as a static so it lives for
// the whole run and every Decode call below happens with it in place.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

namespace {

using namespace gnutella;

// Handed to Decode both times, so the decode after the round trip judges partial paths against the
// same folder as the first.
const QString kFolder = QStringLiteral("/partials");

bool withinLimits(const Transfer& t)
{
    // The path test needs exactly one level under kFolder: "/partials" is 9 characters, so mid(10)
    // skips "/partials/", and "/partials/a.part" passes while "/partials/x/a.part" or
    // "/other/a.part" fails.
    return t.id > 0 && t.size > 0 && t.size <= Transfer::MaxSize &&
           int(t.sources.size()) <= Transfer::MostSources && int(t.chunks.size()) == t.chunkCount() &&
           t.filled.size() == t.chunks.size() && t.partialPath.startsWith(kFolder + QLatin1Char('/')) &&
           !t.partialPath.mid(kFolder.size() + 1).contains(QLatin1Char('/')) &&
           t.state != Transfer::Complete && SafeFolder(t.folder) == t.folder;
}

// Fields are compared one by one, and sources by position. Only address, index, serventGuid and
// push of each source must survive the round trip.
bool same(const Transfer& a, const Transfer& b)
{
    // The size check comes first so that the loop below indexes both source lists only within
    // range.
    if (a.sources.size() != b.sources.size())
        return false;
    for (size_t s = 0; s < a.sources.size(); ++s) {
        const TransferSource& x = a.sources[s];
        const TransferSource& y = b.sources[s];
        if (!(x.address == y.address) || x.index != y.index || x.serventGuid != y.serventGuid ||
            x.push != y.push)
            return false;
    }
    return a.id == b.id && a.size == b.size && a.urn == b.urn && a.tigerRoot == b.tigerRoot &&
           a.state == b.state && a.partialPath == b.partialPath && a.folder == b.folder &&
           a.chunks == b.chunks && a.filled == b.filled;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fromRawData wraps the fuzzer's bytes without copying them. They stay valid for the length of
    // this call.
    const auto kept = DownloadStateCodec::Decode(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), kFolder);
    std::vector<const Transfer*> list;
    for (const Transfer& t : kept) {
        // Any kept transfer outside the limits stops the run, so the input is recorded.
        if (!withinLimits(t))
            __builtin_trap();
        // The pointers point into kept, which is not changed after this loop. They stay valid
        // through Encode.
        list.push_back(&t);
    }
    const auto again = DownloadStateCodec::Decode(DownloadStateCodec::Encode(list), kFolder);
    // A transfer dropped or added by the round trip shows as a change in count. The loop below
    // then needs each one to match its twin at the same position.
    if (again.size() != kept.size())
        __builtin_trap();
    for (size_t i = 0; i < kept.size(); ++i)
        if (!same(kept[i], again[i]))
            __builtin_trap();
    return 0;
}
