// SPDX-License-Identifier: GPL-3.0-or-later
// bench_magnetbatches: the cost of a batch of downloads known by SHA-1 alone, as a batch of
// magnet links brings them, as the downloads grow. Batches of 640 are added while the event
// loop runs as in the program (the scheduler's rounds and their state-file writes included);
// the CPU time of each batch, and the state file's writes, are printed against the downloads
// already there. A cost that does not grow with the downloads keeps the ratio near 1.

#include "gnutella/protocol/base32.h"
#include "gnutella/transfer/downloadmanager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

using namespace gnutella;

constexpr int kBatch = 640;
constexpr int kBatches = 8;

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Lets the scheduler run its rounds for a while.
void runLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir partials;
    QTemporaryDir music;
    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    int saves = 0;
    QObject::connect(&manager, &DownloadManager::stateSaved, [&] { ++saves; });
    int32_t id = 0;
    double first = 0;
    std::printf("downloads before  batch CPU s  state writes\n");
    for (int b = 0; b < kBatches; ++b) {
        const int before = id;
        const int savesBefore = saves;
        const double start = cpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            Transfer t;
            t.id = ++id;
            t.name = QStringLiteral("song %1.mp3").arg(id);
            t.urn = "urn:sha1:" +
                    Base32Encode(QCryptographicHash::hash(QByteArray::number(id), QCryptographicHash::Sha1));
            manager.add(t);
            // The links of a batch come a few to a turn of the event loop.
            if (i % 10 == 9)
                QCoreApplication::processEvents();
        }
        runLoop(300); // the batch's last write
        const double spent = cpuSeconds() - start;
        if (b == 0)
            first = spent;
        std::printf("%16d  %11.3f  %12d  (x%.1f)\n", before, spent, saves - savesBefore, spent / first);
    }
    return 0;
}
