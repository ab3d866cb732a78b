// SPDX-License-Identifier: GPL-3.0-or-later
// bench_mp3read [FOLDER] [COUNT]: files per second for Tavrin's MPEG analysis with both tag
// reads, against TagLib's FileRef with audio properties, over the same generated files in the
// same run, page cache warm. Rounds alternate between the two; the best round of each counts.
// The floor is what the file system alone costs: each file opened, stated, read where the
// reader reads (the 10-byte tag header, the ID3v2 tag behind it, the search window behind the
// tag, the last 128 bytes) and closed, without looking at the bytes beyond the tag's size.

#include "corpus.h"
#include "media/mpegaudio.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

using Clock = std::chrono::steady_clock;

double tavrinRound(const QStringList& paths, long& checksum)
{
    const auto start = Clock::now();
    for (const QString& path : paths) {
        TMPEGaudio audio;
        audio.AnalyseFile(path);
        checksum += audio.BitRate() + long(audio.Duration()) + audio.V2Tag().Title.size() +
                    audio.V1Tag().Title.size();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double taglibRound(const QList<QByteArray>& paths, long& checksum)
{
    const auto start = Clock::now();
    for (const QByteArray& path : paths) {
        TagLib::FileRef file(path.constData(), true, TagLib::AudioProperties::Average);
        if (const TagLib::AudioProperties* properties = file.audioProperties())
            checksum += properties->bitrate() + properties->lengthInSeconds();
        if (const TagLib::Tag* tag = file.tag())
            checksum += long(tag->title().size() + tag->artist().size());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double floorRound(const QList<QByteArray>& paths, long& checksum)
{
    std::vector<unsigned char> buffer(1 << 20);
    const auto start = Clock::now();
    for (const QByteArray& path : paths) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        ::fstat(fd, &info);
        unsigned char* bytes = buffer.data();
        int64_t tagEnd = 0;
        if (::pread(fd, bytes, 10, 0) == 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
            tagEnd = std::min<int64_t>(10 + (bytes[6] << 21 | bytes[7] << 14 | bytes[8] << 7 | bytes[9]),
                                       int64_t(buffer.size()));
        if (tagEnd > 10)
            checksum += ::pread(fd, bytes, size_t(tagEnd - 10), 10);
        checksum += ::pread(fd, bytes, TMPEGaudio::kWindow, tagEnd);
        checksum += ::pread(fd, bytes, 128, info.st_size - 128);
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir::tempPath() + QStringLiteral("/tavrin-bench-mp3");
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::printf("corpus: %d files in %s\n", count, qPrintable(folder));
    const QStringList paths = MakeMp3Corpus(folder, count);
    QList<QByteArray> localPaths;
    for (const QString& path : paths)
        localPaths << QFile::encodeName(path);

    long checksum = 0;
    tavrinRound(paths, checksum); // warms the page cache for all three
    taglibRound(localPaths, checksum);
    floorRound(localPaths, checksum);
    double tavrinBest = 1e9;
    double taglibBest = 1e9;
    double floorBest = 1e9;
    for (int round = 0; round < 5; ++round) {
        tavrinBest = std::min(tavrinBest, tavrinRound(paths, checksum));
        taglibBest = std::min(taglibBest, taglibRound(localPaths, checksum));
        floorBest = std::min(floorBest, floorRound(localPaths, checksum));
    }
    const double tavrinRate = count / tavrinBest;
    const double taglibRate = count / taglibBest;
    const double floorRate = count / floorBest;
    std::printf("tavrin: %.0f files/s\ntaglib: %.0f files/s\nratio:  %.2f (checksum %ld)\n",
                tavrinRate, taglibRate, tavrinRate / taglibRate, checksum);
    std::printf("floor (open, stat, the same reads, close): %.0f files/s; tavrin reaches %.2f of it\n",
                floorRate, tavrinRate / floorRate);
    return 0;
}
