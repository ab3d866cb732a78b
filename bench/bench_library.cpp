// bench_library [FOLDER] [COUNT]: the library's first scan of COUNT new files (10,000 by
// default) against a plain baseline written for the purpose (TagLib reading each file, one
// prepared SQLite INSERT per file, all of them in one transaction), then a rescan of the
// unchanged folder, a list load, the resident memory, and the filter box narrowing the loaded
// list as one types, against the 16.7 ms of one frame at 60 Hz, in one run.
// bench_library --large [FOLDER]: the same over 100,000 smaller files, in FOLDER (kept for the
// next run) or else in a temporary folder under /tmp, removed afterwards.

#include "library/framedia.h"
#include "library/mediafiltermodel.h"
#include "library/medialibrary.h"
#include "musicviewhost.h"
#include "support/mp3builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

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

// Reads every file once, so that both scans find them in the page cache.
void warm(const QString& folder)
{
    QByteArray sink(1 << 20, '\0');
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            while (file.read(sink.data(), sink.size()) > 0) {
            }
    }
}

double baseline(const QString& folder, const QString& dbPath)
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
    const QByteArray directory = QFile::encodeName(folder);
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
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
        sqlite3_bind_text(insert, 1, directory.constData(), -1, SQLITE_STATIC);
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool large = argc > 1 && qstrcmp(argv[1], "--large") == 0;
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
    makeFolder(folder, count, audioBytes);
    std::printf("%d files in %s\n", count, qPrintable(folder));
    warm(folder);

    const double taglibSeconds = baseline(folder, base + QStringLiteral("/baseline.db"));
    QFile::remove(base + QStringLiteral("/baseline.db"));
    const double residentBefore = residentMiB().first;

    const QString dbPath = base + QStringLiteral("/Data/MyMedia.edb");
    QFile::remove(dbPath);
    TMyMediaDB db;
    db.OpenDatabase(dbPath);
    QElapsedTimer clock;
    clock.start();
    MediaLibrary(db).ScanFolder(folder);
    const double firstScan = clock.elapsed() / 1000.0;
    clock.restart();
    MediaLibrary(db).ScanFolder(folder);
    const double rescan = clock.elapsed() / 1000.0;

    BenchHost host(base);
    TfraMedia view(host, std::make_unique<SilentPlayer>());
    view.Initialize();
    view.SetMusicFolder(folder);
    clock.restart();
    view.LoadList();
    const double listLoad = clock.elapsed() / 1000.0;
    const auto [resident, peak] = residentMiB();

    // Typing into the filter box, one keystroke at a time, then clearing it.
    const QString typed = QStringLiteral("artist 4 song 41");
    double slowestKey = 0;
    double allKeys = 0;
    int shown = 0;
    for (qsizetype length = 1; length <= typed.size() + 1; ++length) {
        const QString text = length <= typed.size() ? typed.left(length) : QString();
        QElapsedTimer key;
        key.start();
        view.txtFilter->setText(text);
        const double ms = key.nsecsElapsed() / 1e6;
        slowestKey = std::max(slowestKey, ms);
        allKeys += ms;
        if (length == typed.size())
            shown = view.filter().rowCount();
    }
    constexpr double kFrameMs = 1000.0 / 60;

    std::printf("first scan: tavrin %.3f s, baseline (TagLib, one transaction) %.3f s, ratio %.1f\n",
                firstScan, taglibSeconds, taglibSeconds / firstScan);
    std::printf("rescan of the unchanged folder: %.3f s\n", rescan);
    std::printf("list load of %d records: %.3f s\n", view.model().rowCount(), listLoad);
    std::printf("resident memory with the list loaded: %.0f MiB (%.0f MiB before the library was "
                "opened, peak %.0f MiB)\n",
                resident, residentBefore, peak);
    std::printf("filter of %d records as one types \"%s\" (%d shown): slowest keystroke %.2f ms, "
                "mean %.2f ms; one frame %.1f ms, ratio frame / slowest %.1f\n",
                view.model().rowCount(), qPrintable(typed), shown, slowestKey,
                allKeys / double(typed.size() + 1), kFrameMs, kFrameMs / slowestKey);
    return 0;
}
