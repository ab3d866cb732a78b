// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/folderread.h"

#include "library/keptstatement.h"
#include "library/mediafieldqueue.h"
#include "library/mediasink.h"
#include "library/namematch.h"
#include "library/sqliteconnection.h"
#include "library/sqliterows.h"
#include "library/titleorder.h"

#include <QScopeGuard>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <thread>

std::vector<uint32_t> FolderRead::read(const QString& folder, MediaSink& sink, ScanDepth depth)
{
    // Sorting the records here is sooner than having SQLite copy every row into its sorter. The
    // table gives them in the order they were stored, the last tie-break.
    const KeptStatement statement{m_db.prepare("SELECT * FROM tMedia" + m_names.inFolders(depth))};
    m_names.bindFolders(statement, folder, depth);
    m_db.beginWholeRead();
    const auto ended = qScopeGuard([this] { m_db.endWholeRead(); });
    bool unsortable = false;
    const size_t expected = expectedCount();
    TitleOrder order(!m_names.exact());
    order.reserve(expected);
    sink.Expect(expected);
    readAside(statement, &unsortable, [&](const MediaFields& f) {
        order.add(f.title, f.fileName);
        sink.Take(f);
    });
    if (unsortable)
        return sortedBySqlite(folder, sink, depth);
    return order.sorted(sink);
}

void FolderRead::readAside(sqlite3_stmt* statement, bool* unsortable,
                           const std::function<void(const MediaFields&)>& take)
{
    // The connection is used by the reading thread alone until it is joined.
    struct Stopped {};
    MediaFieldQueue queue;
    std::thread reader([&] {
        try {
            ReadMediaFields(m_db, statement, unsortable, [&queue](const MediaFields& f) {
                if (!queue.push(f))
                    throw Stopped();
            });
            queue.close();
        } catch (const Stopped&) {
            queue.close();
        } catch (...) {
            queue.close(std::current_exception());
        }
    });
    const auto joined = qScopeGuard([&] {
        queue.cancel();
        reader.join();
    });
    queue.drain(take);
}

std::vector<uint32_t> FolderRead::sortedBySqlite(const QString& folder, MediaSink& sink, ScanDepth depth)
{
    const KeptStatement statement{
        m_db.prepare("SELECT * FROM tMedia" + m_names.inFolders(depth) + m_names.byTitle())};
    m_names.bindFolders(statement, folder, depth);
    sink.Expect(expectedCount());
    uint32_t count = 0;
    ReadMediaFields(m_db, statement, nullptr, [&](const MediaFields& f) {
        sink.Take(f);
        ++count;
    });
    std::vector<uint32_t> byTitle(count);
    std::iota(byTitle.begin(), byTitle.end(), 0u);
    return byTitle;
}

size_t FolderRead::expectedCount()
{
    // SQLite finds the highest rowid at the end of the table's tree, where a count would walk
    // every page of an index. Records removed leave it above the count; a rowid set by another
    // program may be far above it, so room is made for a few million at most.
    constexpr int64_t kMostExpected = 4'000'000;
    const KeptStatement statement{m_db.prepare("SELECT max(rowid) FROM tMedia")};
    const int64_t highest = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    return size_t(std::clamp<int64_t>(highest, 0, kMostExpected));
}
