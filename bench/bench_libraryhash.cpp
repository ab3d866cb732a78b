// SPDX-License-Identifier: GPL-3.0-or-later
// bench_libraryhash [FOLDER] [COUNT] [BUSY]: the Music view's first scan of COUNT new files
// (small generated MP3s, as bench_library makes them) alone, then again into a fresh library
// while the library's hasher has BUSY full-size files of the MP3 corpus to hash: paused during
// the scan as the Music view pauses it, and running through the scan, its results written into
// the library on the window's thread as they come. The ratios to the scan alone are how much
// hashing slows a first scan. Then the hashing of the COUNT files that follows a scan.

#include "corpus.h"
#include "library/framedia.h"
#include "library/medialibrary.h"
#include "musicviewhost.h"
#include "support/mp3builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

void makeFolder(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("Artist %1 - Song %2.mp3").arg(i % 97).arg(i));
        if (QFile::exists(path))
            continue;
        QByteArray bytes;
        if (i % 2 == 0)
            bytes += mp3::id3v2(3,
                                {{"TIT2", mp3::latin1Text("Song " + QByteArray::number(i))},
                                 {"TPE1", mp3::latin1Text("Artist " + QByteArray::number(i % 97))},
                                 {"TALB", mp3::latin1Text("Album")}},
                                256);
        bytes += mp3::stream({}, 40000 + (i % 7) * 10000);
        if (i % 3 == 0)
            bytes += mp3::id3v1("Song", "Artist", "Album", "1999", 13);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
}

// The first scan of folder into a new library that already holds the corpus, as the Music view
// runs it: progress lets the window's events (the hasher's results among them) run every 100 ms.
double firstScan(TfraMedia& view, const QString& folder, const QString& corpus)
{
    TMyMediaDB& db = view.database();
    db.CreateMediaTable();
    MediaLibrary(db).ScanFolder(corpus);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    MediaLibrary(db).ScanFolder(folder, [&](int) {
        if (sinceEvents.elapsed() < 100)
            return;
        sinceEvents.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    return clock.elapsed() / 1000.0;
}

void waitIdle(LibraryHasher& hasher)
{
    while (!hasher.Idle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // An empty FOLDER is no folder: it would put the files at the root of the file system.
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString base = given.isEmpty() ? QDir::tempPath() + QStringLiteral("/tavrin-bench-libraryhash") : given;
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int busy = argc > 3 ? std::atoi(argv[3]) : 400;
    const QString folder = base + QStringLiteral("/music");
    const QString corpus = base + QStringLiteral("/corpus");
    QDir().mkpath(base + QStringLiteral("/Data"));
    makeFolder(folder, count);
    const QStringList busyFiles = MakeMp3Corpus(corpus, busy);
    qint64 busyBytes = 0;
    for (const QString& path : busyFiles)
        busyBytes += QFileInfo(path).size();
    std::printf("%d files in %s; %d corpus files of %.0f MB in %s\n", count, qPrintable(folder), busy,
                busyBytes / 1e6, qPrintable(corpus));

    BenchHost host(base);
    TfraMedia view(host, std::make_unique<SilentPlayer>());
    view.Initialize();

    // Warm the page cache and the tag readers' code once, so the two timed scans start alike.
    firstScan(view, folder, corpus);
    waitIdle(view.hasher());

    const double alone = firstScan(view, folder, corpus);

    // The corpus waits for hashing, as a library whose files were never hashed would. The
    // Music view pauses the hasher while it scans; the scan is timed that way and, to see what
    // the pause saves, with the hasher running through it.
    std::vector<HashJob> jobs;
    for (const QString& path : busyFiles)
        jobs.push_back({corpus, QFileInfo(path).fileName(), QString(), 0, 0});
    size_t hashedDuringScan = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&view.hasher(), &LibraryHasher::Hashed,
                         [&](const std::vector<HashedFile>& files) { hashedDuringScan += files.size(); });
    view.hasher().Hash(jobs);
    view.hasher().SetPaused(true);
    const double paused = firstScan(view, folder, corpus);
    view.hasher().SetPaused(false);
    const size_t hashedWhilePaused = hashedDuringScan;
    hashedDuringScan = 0;
    view.hasher().Hash(jobs);
    const double withHashing = firstScan(view, folder, corpus);
    const bool stillHashing = !view.hasher().Idle();
    QObject::disconnect(counting);
    waitIdle(view.hasher());

    // What follows a scan in the program: the list loads and the new files are hashed.
    QElapsedTimer clock;
    clock.start();
    view.SetMusicFolder(folder);
    waitIdle(view.hasher());
    const double hashAfter = clock.elapsed() / 1000.0;

    std::printf("first scan of %d files alone: %.2f s\n", count, alone);
    std::printf("first scan of %d files with hashing waiting, paused by the scan as the Music view does: "
                "%.2f s (%zu files hashed meanwhile); ratio %.2f (goal at most 1.20)\n",
                count, paused, hashedWhilePaused, paused / alone);
    std::printf("first scan of %d files with the hasher running through it: %.2f s (%zu corpus files "
                "hashed meanwhile%s); ratio %.2f\n",
                count, withHashing, hashedDuringScan, stillHashing ? ", still busy at the end" : "",
                withHashing / alone);
    std::printf("hashing the %d scanned files after the scan (list load included): %.2f s\n", count,
                hashAfter);
    return 0;
}
