// SPDX-License-Identifier: GPL-3.0-or-later
// bench_albumsort [COUNT]: the Music view, its list holding COUNT songs (100,000 by default) of
// albums of ten to fourteen tracks, some on two discs, given in a shuffled order, sorted by a
// click on the Album heading: each album's songs by disc and track. Measured against the 50 ms
// goal, and beside a click on the Title heading over the same list in the same run.

#include "library/framedia.h"
#include "library/medialistmodel.h"
#include "musicviewhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

std::vector<MediaRow> shuffledAlbums(int count)
{
    std::mt19937 random(38);
    std::vector<MediaRow> rows;
    rows.reserve(size_t(count));
    for (int album = 0; int(rows.size()) < count; ++album) {
        const int tracks = 10 + album % 5;
        const int discs = album % 7 == 0 ? 2 : 1;
        for (int disc = 1; disc <= discs; ++disc)
            for (int track = 1; track <= tracks && int(rows.size()) < count; ++track) {
                MediaRow row;
                row.title =
                    QStringLiteral("Song %1").arg(std::uniform_int_distribution<int>(0, 99999)(random));
                row.artist = QStringLiteral("Artist %1").arg(album / 8);
                row.album = QStringLiteral("Album %1").arg(album);
                row.folder = QStringLiteral("/music/Artist %1/Album %2").arg(album / 8).arg(album);
                row.fileName =
                    QStringLiteral("%1 - %2.mp3").arg(track, 2, 10, QLatin1Char('0')).arg(row.title);
                row.track = track;
                row.disc = discs > 1 ? disc : 0;
                rows.push_back(row);
            }
    }
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// Rows out of album, disc and track order: 0 after a correct sort.
int misplaced(const MediaListModel& model)
{
    int wrong = 0;
    for (int row = 1; row < model.rowCount(); ++row) {
        const MediaRow a = model.at(row - 1);
        const MediaRow b = model.at(row);
        if (a.album == b.album && std::pair(a.disc, a.track) > std::pair(b.disc, b.track))
            ++wrong;
    }
    return wrong;
}

// The window thread's processor time: on a shared machine the wall clock also counts the time
// other programs held the cores.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Click {
    double ms = 0;
    double cpuMs = 0;
};

Click click(TfraMedia& view, int column)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadMs();
    view.lvwMediaColumnClick(column);
    QCoreApplication::processEvents();
    return {clock.nsecsElapsed() / 1e6, threadMs() - cpuBefore};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir scratch(QStringLiteral("/tmp/tavrin-bench-albumsort-XXXXXX"));
    QDir(scratch.path()).mkdir(QStringLiteral("Data"));
    BenchHost host(scratch.path());
    TfraMedia view(host, std::make_unique<SilentPlayer>());
    view.Initialize();
    view.resize(1000, 700);
    view.show();
    view.model().setRows(shuffledAlbums(count));
    QCoreApplication::processEvents();

    // Each click flips the direction; albums go either way, their songs always ascend.
    std::vector<double> album, albumCpu, title, titleCpu;
    for (int round = 0; round < 4; ++round) {
        const Click byTitle = click(view, MediaListModel::TitleColumn);
        const Click byAlbum = click(view, MediaListModel::AlbumColumn);
        title.push_back(byTitle.ms);
        titleCpu.push_back(byTitle.cpuMs);
        album.push_back(byAlbum.ms);
        albumCpu.push_back(byAlbum.cpuMs);
    }
    const int wrong = misplaced(view.model());
    const auto median = [](std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        return (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    };
    const double albumMs = median(album);
    std::printf("Music view, %d songs in shuffled order: sort by Album (album, disc, track) median %.1f ms "
                "(processor %.1f ms), slowest %.1f ms, against the 50 ms goal (ratio goal / median %.1f); "
                "sort by Title %.1f ms (processor %.1f ms), ratio album / title %.2f; songs out of track "
                "order after the last: %d\n",
                view.model().rowCount(), albumMs, median(albumCpu),
                *std::max_element(album.begin(), album.end()), 50.0 / albumMs, median(title),
                median(titleCpu), albumMs / median(title), wrong);
    return 0;
}
