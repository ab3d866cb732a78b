// SPDX-License-Identifier: GPL-3.0-or-later
// bench_uploads: the upload bandwidth limit on 127.0.0.1. The engine, set up as the program
// sets it up with an upload limit, shares a large file; one or several downloaders fetch it at
// once for 20 seconds. Reported: the rate all uploads achieved together as a ratio of the
// limit (the goal: within 5 %), and the slowest and fastest downloader against an even share.
// The bucket fills while the downloaders connect, so the total runs over the limit by a quarter
// second's worth, and the first downloader to ask takes all of it before the others join.

#include "engine/engineloader.h"
#include "engine/gnucdna.h"
#include "settings/p2poptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSeconds = 20;

// Lets events run for a while.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// One downloader fetching the whole file and counting the body bytes as they come.
class Fetcher final {
public:
    Fetcher(quint16 port, const QByteArray& target)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    qint64 body() const { return m_body; }
    int status() const { return m_status; }

private:
    void read()
    {
        const QByteArray bytes = m_socket.readAll();
        if (m_headed) {
            m_body += bytes.size();
            return;
        }
        m_head += bytes;
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_status = m_head.mid(9, 3).toInt();
        m_headed = true;
        m_body = m_head.size() - end - 4;
    }

    QTcpSocket m_socket;
    QByteArray m_head;
    bool m_headed = false;
    int m_status = 0;
    qint64 m_body = 0;
};

struct Figures {
    double ratio = 0;   // all uploads together against the limit
    double slowest = 0; // against an even share
    double fastest = 0;
};

Figures measure(const QString& library, const QString& folder, int kilobytes, int downloaders)
{
    TGnucDNA engine;
    if (!engine.CreateEngine(LibraryEngineFactory(library), 0))
        return {};
    engine.Prefs->put(PrefsMember::Bootstrap, false);
    TP2POptions options;
    options.DownloadsPath = folder;
    options.PartialsPath = folder + QStringLiteral("/Partials");
    options.MaxDownloads = 30;
    options.MaxKbpsDownloads = 1024;
    options.ShareMusicFolder = true;
    options.MaxKbpsUploads = kilobytes;
    options.MaxUploads = downloaders;
    engine.PushPreferences(options);
    while (engine.Prefs->call(PrefsMember::ScanningShares).toBool()) // hashing the shared file
        runFor(20);
    // Every downloader comes from 127.0.0.1; the program listens once connected, here at once.
    engine.Prefs->put(PrefsMember::UploadSlotsPerAddress, downloaders);
    engine.Prefs->put(PrefsMember::ListenAddress, QStringLiteral("127.0.0.1:0"));
    const quint16 port = quint16(engine.Core->call(CoreMember::ListenPort).toInt());

    std::vector<std::unique_ptr<Fetcher>> fetchers;
    for (int i = 0; i < downloaders; ++i)
        fetchers.push_back(std::make_unique<Fetcher>(port, QByteArrayLiteral("/get/1/Large%20-%20File.mp3")));
    QElapsedTimer clock;
    clock.start();
    runFor(kSeconds * 1000);
    const double seconds = double(clock.elapsed()) / 1000.0;
    qint64 total = 0, least = -1, most = 0;
    for (const auto& fetcher : fetchers) {
        if (fetcher->status() != 200)
            std::fprintf(stderr, "a downloader was answered %d\n", fetcher->status());
        total += fetcher->body();
        least = least < 0 ? fetcher->body() : std::min(least, fetcher->body());
        most = std::max(most, fetcher->body());
    }
    const double limit = kilobytes * 1024.0;
    const double even = double(total) / downloaders;
    return {double(total) / seconds / limit, double(least) / even, double(most) / even};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString library =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QLatin1String(kEngineLibraryName);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("Large - File.mp3")));
    // More than the fastest run can take in the time.
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QByteArray block(1024 * 1024, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + i / 4093);
    for (int i = 0; i < 48; ++i)
        file.write(block);
    file.close();

    std::printf("upload limit, %d s on 127.0.0.1 (goal: the achieved rate within 5 %% of the limit)\n",
                kSeconds);
    std::printf("%10s %12s %16s %22s\n", "limit KB/s", "downloaders", "achieved/limit",
                "slowest/fastest share");
    struct Run {
        int kilobytes;
        int downloaders;
    };
    for (const Run run : {Run{200, 1}, Run{200, 4}, Run{1000, 4}, Run{200, 20}}) {
        const Figures f = measure(library, folder.path(), run.kilobytes, run.downloaders);
        std::printf("%10d %12d %16.3f %14.2f / %.2f\n", run.kilobytes, run.downloaders, f.ratio, f.slowest,
                    f.fastest);
        std::fflush(stdout);
    }
    return 0;
}
