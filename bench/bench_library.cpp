// SPDX-License-Identifier: GPL-3.0-or-later
// bench_library [FOLDER] [COUNT]: the library's first scan of COUNT new files (10,000 by
// default) against a plain baseline written for the purpose (TagLib reading each file, one
// prepared SQLite INSERT per file, all of them in one transaction), then a rescan of the
// unchanged folder, a list load, the resident memory, and the filter box narrowing the loaded
// list as one types, against the 16.7 ms of one frame at 60 Hz, and the details panel showing a
// song's embedded cover (a 500 KB JPEG in its tag) after a click, against 50 ms, with the longest
// time the window's thread was held, against one frame, in one run; then how long hashed files
// coming back, and edits of records beside the hasher's writes, hold the window's thread.
// bench_library --large [FOLDER]: the same over 100,000 smaller files, in FOLDER (kept for the
// next run) or else in a temporary folder under /tmp, removed afterwards.
// bench_library --tree [FOLDER]: the same over 100,000 smaller files in 10,000 album folders
// beneath 100 artist folders, read with their subfolders (the baseline walks them too).

#include "library/framedia.h"
#include "library/mediafiltermodel.h"
#include "library/medialibrary.h"
#include "library/medialistmodel.h"
#include "musicviewhost.h"
#include "support/childnamed.h"
#include "support/mp3builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <vector>

namespace {

// audioBytes is the shortest stream; the others are up to six steps of a quarter of it longer.
void makeFolder(const QString& folder, int count, int audioBytes)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("Artist %1 - Song %2.mp3").arg(i % 97).arg(i));
        if (QFile::exists(path))
            continue;
        QByteArray bytes;
        if (i % 2 == 0)
            bytes += mp3::id3v2(3, {{"TIT2", mp3::latin1Text("Song " + QByteArray::number(i))},
                                    {"TPE1", mp3::latin1Text("Artist " + QByteArray::number(i % 97))},
                                    {"TALB", mp3::latin1Text("Album")}},
                                256);
        bytes += mp3::stream({}, audioBytes + (i % 7) * (audioBytes / 4));
        if (i % 3 == 0)
            bytes += mp3::id3v1("Song", "Artist", "Album", "1999", 13);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
}

// count files in folders album folders, spread over a hundred artist folders.
void makeTree(const QString& folder, int count, int folders, int audioBytes)
{
    constexpr int kArtists = 100;
    for (int album = 0; album < folders; ++album)
        makeFolder(QStringLiteral("%1/Artist %2/Album %3").arg(folder).arg(album % kArtists).arg(album),
                   count / folders, audioBytes);
}

QDirIterator::IteratorFlags walked(ScanDepth depth)
{
    return depth == ScanDepth::Subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags;
}

// Reads every file once, so that both scans find them in the page cache.
void warm(const QString& folder, ScanDepth depth)
{
    QByteArray sink(1 << 20, '\0');
    for (QDirIterator entries(folder, QDir::Files, walked(depth)); entries.hasNext();) {
        QFile file(entries.next());
        if (file.open(QIODevice::ReadOnly))
            while (file.read(sink.data(), sink.size()) > 0) {
            }
    }
}

double baseline(const QString& folder, const QString& dbPath, ScanDepth depth)
{
    QFile::remove(dbPath);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE tMedia (fDirectory TEXT, fFileName TEXT, fFileSize INTEGER, "
                     "fTitle TEXT, fArtist TEXT, fAlbum TEXT, fGenre TEXT, fYear TEXT, "
                     "fQuality INTEGER, fSeconds INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tMedia VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    QElapsedTimer clock;
    clock.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (QDirIterator entries(folder, QDir::Files, walked(depth)); entries.hasNext();) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QByteArray directory = QFile::encodeName(entry.path());
        const QByteArray path = QFile::encodeName(entry.filePath());
        TagLib::FileRef file(path.constData(), true, TagLib::AudioProperties::Average);
        const TagLib::Tag* tag = file.tag();
        const TagLib::AudioProperties* properties = file.audioProperties();
        const auto text = [&](TagLib::String (TagLib::Tag::*field)() const) {
            return tag ? (tag->*field)().to8Bit(true) : std::string();
        };
        const std::string title = text(&TagLib::Tag::title);
        const std::string artist = text(&TagLib::Tag::artist);
        const std::string album = text(&TagLib::Tag::album);
        const std::string genre = text(&TagLib::Tag::genre);
        const std::string year = tag && tag->year() ? std::to_string(tag->year()) : std::string();
        const QByteArray name = entry.fileName().toUtf8();
        sqlite3_bind_text(insert, 1, directory.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, entry.size());
        sqlite3_bind_text(insert, 4, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, artist.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, album.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, genre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 8, year.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 9, properties ? properties->bitrate() : 0);
        sqlite3_bind_int(insert, 10, properties ? properties->lengthInSeconds() : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = clock.elapsed() / 1000.0;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// The resident set and its peak so far, in MiB.
std::pair<double, double> residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        QTextStream lines(&status);
        for (QString line = lines.readLine(); !line.isNull(); line = lines.readLine()) {
            const QStringList parts = line.simplified().split(QLatin1Char(' '));
            if (parts.size() < 2)
                continue;
            if (parts[0] == QLatin1String("VmRSS:"))
                now = parts[1].toDouble() / 1024;
            else if (parts[0] == QLatin1String("VmHWM:"))
                peak = parts[1].toDouble() / 1024;
        }
    }
    return {now, peak};
}

// A JPEG of noise, the smallest square one of at least bytes.
QByteArray noiseJpeg(qsizetype bytes)
{
    QRandomGenerator random(7);
    for (int side = 300;; side += 20) {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        if (jpeg.size() >= bytes)
            return jpeg;
    }
}

struct CoverTiming {
    double shownMs = 0;       // from the click to the picture in the box
    double clickMs = 0; // the selection's own handling, the first hold
    double longestHoldMs = 0; // the longest the window's thread was busy without a break
};

// Selects the row alone, as a click does, and lets the window's events run until the cover box
// shows the picture the tag holds, in place of the default cover the click put there at once.
CoverTiming showCover(TfraMedia& view, int listRow)
{
    CoverTiming timing;
    auto* list = childNamed<QTableView>(&view, QStringLiteral("lvwMedia"));
    const auto* cover = childNamed<QLabel>(&view, QStringLiteral("imgCover"));
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer hold;
    hold.start();
    list->selectionModel()->select(view.filter().index(view.filter().shownRow(listRow), 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    timing.clickMs = hold.nsecsElapsed() / 1e6;
    timing.longestHoldMs = timing.clickMs;
    const qint64 clicked = cover->pixmap().cacheKey();
    while (cover->pixmap().cacheKey() == clicked && clock.elapsed() < 5000) {
        hold.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        timing.longestHoldMs = std::max(timing.longestHoldMs, hold.nsecsElapsed() / 1e6);
    }
    timing.shownMs = clock.nsecsElapsed() / 1e6;
    return timing;
}

// How long this thread has waited for a CPU while it was ready to run, in nanoseconds.
qint64 runQueueWaitNs()
{
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stats.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// One stretch of the window's thread's work. On a loaded machine the scheduler holds the thread
// too: its own time leaves out the waits for a CPU, and keeps the time it slept on a lock or a
// flush.
class Hold {
public:
    Hold() { restart(); }
    void restart()
    {
        m_waited = runQueueWaitNs();
        m_clock.start();
    }
    double ms() const { return m_clock.nsecsElapsed() / 1e6; }
    double ownMs() const { return ms() - (runQueueWaitNs() - m_waited) / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_waited = 0;
};

// The stretches of one kind of work.
class Holds {
public:
    void add(const Hold& hold)
    {
        m_ms.push_back(hold.ms());
        m_longestOwnMs = std::max(m_longestOwnMs, hold.ownMs());
    }
    size_t count() const { return m_ms.size(); }
    double medianMs()
    {
        std::sort(m_ms.begin(), m_ms.end());
        return m_ms.empty() ? 0 : m_ms[m_ms.size() / 2];
    }
    double longestMs() const { return m_ms.empty() ? 0 : *std::max_element(m_ms.begin(), m_ms.end()); }
    double longestOwnMs() const { return m_longestOwnMs; }

private:
    std::vector<double> m_ms;
    double m_longestOwnMs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool tree = argc > 1 && qstrcmp(argv[1], "--tree") == 0;
    const bool large = tree || (argc > 1 && qstrcmp(argv[1], "--large") == 0);
    const ScanDepth depth = tree ? ScanDepth::Subfolders : ScanDepth::TopFolder;
    constexpr int kTreeFolders = 10000;
    QTemporaryDir scratch(QStringLiteral("/tmp/tavrin-bench-library-XXXXXX"));
    QString base = QDir::tempPath() + QStringLiteral("/tavrin-bench-library");
    int count = 10000;
    int audioBytes = 40000;
    if (large) {
        // Smaller files keep the folder near 2 GB; the reader's work per file does not change.
        // An empty FOLDER is no folder: it would put the files at the root of the file system.
        base = argc > 2 && *argv[2] ? QString::fromLocal8Bit(argv[2]) : scratch.path();
        count = 100000;
        audioBytes = 12000;
    } else {
        if (argc > 1 && *argv[1])
            base = QString::fromLocal8Bit(argv[1]);
        if (argc > 2)
            count = std::atoi(argv[2]);
    }
    const QString folder = base + QStringLiteral("/music");
    QDir().mkpath(base + QStringLiteral("/Data"));
    if (tree)
        makeTree(folder, count, kTreeFolders, audioBytes);
    else
        makeFolder(folder, count, audioBytes);
    std::printf("%d files in %s%s\n", count, qPrintable(folder),
                tree ? qPrintable(QStringLiteral(", in %1 folders").arg(kTreeFolders)) : "");
    warm(folder, depth);

    const double taglibSeconds = baseline(folder, base + QStringLiteral("/baseline.db"), depth);
    QFile::remove(base + QStringLiteral("/baseline.db"));
    // What the baseline freed is given back first: a program that gives memory back would
    // otherwise be measured below its start, and one that reuses it as holding less than it does.
    malloc_trim(0);
    const double residentBefore = residentMiB().first;

    const QString dbPath = base + QStringLiteral("/Data/MyMedia.edb");
    QFile::remove(dbPath);
    QElapsedTimer clock;
    double firstScan = 0;
    double rescan = 0;
    {
        // The benchmark's own connection is closed before the view opens the library, so that
        // its page cache is not counted as the view's memory.
        TMyMediaDB db;
        db.OpenDatabase(dbPath);
        clock.start();
        MediaLibrary(db, depth).ScanFolder(folder);
        firstScan = clock.elapsed() / 1000.0;
        clock.restart();
        MediaLibrary(db, depth).ScanFolder(folder);
        rescan = clock.elapsed() / 1000.0;
    }

    BenchHost host(base);
    TfraMedia view(host, std::make_unique<SilentPlayer>());
    view.Initialize();
    // The view made and its library open, before any list: what the list adds is measured from
    // here.
    malloc_trim(0);
    const double residentEmpty = residentMiB().first;
    view.SetMusicFolder(folder, depth == ScanDepth::Subfolders);
    clock.restart();
    view.LoadList();
    const double listLoad = clock.elapsed() / 1000.0;
    const int listed = view.model().rowCount();
    // The list a reload replaces is freed on the pool: it is not the library's memory. Nor is
    // what the scans freed: the pages left whole are given back, so that what stays is what the
    // list holds and what its holes keep.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    const auto [resident, peak] = residentMiB();

    // Typing into the filter box, one keystroke at a time, then clearing it.
    const QString typed = QStringLiteral("artist 4 song 41");
    double slowestKey = 0;
    double allKeys = 0;
    auto* filterBox = childNamed<QLineEdit>(&view, QStringLiteral("txtFilter"));
    QStringList keys;
    int shown = 0;
    for (qsizetype length = 1; length <= typed.size() + 1; ++length) {
        const QString text = length <= typed.size() ? typed.left(length) : QString();
        QElapsedTimer key;
        key.start();
        filterBox->setText(text);
        const double ms = key.nsecsElapsed() / 1e6;
        slowestKey = std::max(slowestKey, ms);
        keys << QString::number(ms, 'f', 1);
        allKeys += ms;
        if (length == typed.size())
            shown = view.filter().rowCount();
    }
    constexpr double kFrameMs = 1000.0 / 60;

    // A song whose tag holds a 500 KB JPEG cover, shown five times after another row's default
    // cover.
    const QByteArray cover = noiseJpeg(500 * 1024);
    {
        QFile song(folder + QStringLiteral("/Covered - Song.mp3"));
        if (song.open(QIODevice::WriteOnly))
            song.write(mp3::id3v2(3, {{"TIT2", mp3::latin1Text("Covered")},
                                      {"APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + cover}}) +
                       mp3::stream({}, audioBytes));
    }
    view.AddDownloadedFile(QStringLiteral("Covered - Song.mp3"), 0);
    // The hasher has just begun on the whole list; its batches are timed on their own below, not
    // as part of showing a cover.
    view.hasher().SetPaused(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    const int coveredRow = view.model().rowCount() - 1;
    CoverTiming slowest;
    for (int round = 0; round < 5; ++round) {
        childNamed<QTableView>(&view, QStringLiteral("lvwMedia"))
            ->selectionModel()
            ->select(view.filter().index(0, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const CoverTiming timing = showCover(view, coveredRow);
        slowest.shownMs = std::max(slowest.shownMs, timing.shownMs);
        slowest.longestHoldMs = std::max(slowest.longestHoldMs, timing.longestHoldMs);
        slowest.clickMs = std::max(slowest.clickMs, timing.clickMs);
    }
    QFile::remove(folder + QStringLiteral("/Covered - Song.mp3"));

    // Hashed files arriving while the window waits for events: how long each batch holds it.
    // Meanwhile a record's details are edited every 100 ms, as the details dialog stores them,
    // beside the hasher's writes, and halfway the folder is scanned again.
    Holds batchHolds;
    Holds editHolds;
    int batches = 0;
    double rescanDuringHashing = 0;
    QObject::connect(&view.hasher(), &LibraryHasher::Hashed, [&] { ++batches; });
    view.hasher().SetPaused(false);
    QElapsedTimer batchClock;
    batchClock.start();
    while (batchClock.elapsed() < 3000) {
        const int before = batches;
        Hold hold;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (batches != before)
            batchHolds.add(hold);
        const int edits = int(editHolds.count());
        if (batchClock.elapsed() >= 100 * (edits + 1)) {
            const MediaRow& row = view.model().at(edits % listed);
            hold.restart();
            view.database().UpdateMediaDetails(row.folder, row.fileName, row.title, row.artist, row.album,
                                               row.genre, QString::number(1900 + edits));
            editHolds.add(hold);
        }
        if (rescanDuringHashing == 0 && batchClock.elapsed() >= 1500) {
            hold.restart();
            view.ToolCommand(5);
            rescanDuringHashing = hold.ms() / 1000;
        }
    }

    std::printf("first scan: tavrin %.3f s, baseline (TagLib, one transaction) %.3f s, ratio %.1f\n",
                firstScan, taglibSeconds, taglibSeconds / firstScan);
    std::printf("rescan of the unchanged folder: %.3f s\n", rescan);
    std::printf("list load of %d records: %.3f s\n", listed, listLoad);
    std::printf("resident memory with the list loaded: %.0f MiB (%.0f MiB before the library was "
                "opened, %.0f MiB with the view made and the library open, peak %.0f MiB); the list's "
                "own: %.1f MiB\n",
                resident, residentBefore, residentEmpty, peak, resident - residentEmpty);
    std::printf("filter of %d records as one types \"%s\" (%d shown): slowest keystroke %.2f ms, "
                "mean %.2f ms; one frame %.1f ms, ratio frame / slowest %.1f\n",
                listed, qPrintable(typed), shown, slowestKey, allKeys / double(typed.size() + 1), kFrameMs,
                kFrameMs / slowestKey);
    std::printf("each keystroke, ms: %s\n", qPrintable(keys.join(QLatin1Char(' '))));
    std::printf("embedded cover of %lld KB shown after a click (slowest of 5): %.1f ms, against 50 ms; "
                "longest hold of the window's thread %.1f ms (the click itself %.1f ms), against one frame "
                "%.1f ms\n",
                static_cast<long long>(cover.size() / 1024), slowest.shownMs, slowest.longestHoldMs,
                slowest.clickMs, kFrameMs);
    std::printf("hashed files stored while the window waits, %d batches in 3 s: hold median %.1f ms, "
                "longest %.1f ms, its own longest %.1f ms\n",
                batches, batchHolds.medianMs(), batchHolds.longestMs(), batchHolds.longestOwnMs());
    std::printf("meanwhile %zu edits of a record's details: median %.1f ms, longest %.1f ms, its own longest "
                "%.1f ms; a rescan %.3f s\n",
                editHolds.count(), editHolds.medianMs(), editHolds.longestMs(), editHolds.longestOwnMs(),
                rescanDuringHashing);
    return 0;
}
