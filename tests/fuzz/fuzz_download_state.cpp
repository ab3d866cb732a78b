// The downloads' state file as the download manager reads it at start: whatever it says, the
// downloads it keeps stay within the limits of a live download.
#include "gnutella/transfer/downloadmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    static QTemporaryDir partials;
    static QTemporaryDir music;
    {
        QFile state(partials.filePath(QStringLiteral("tavrin-downloads.json")));
        if (!state.open(QIODevice::WriteOnly))
            return 0;
        state.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    DownloadManager manager;
    manager.setFolders(partials.path(), music.path());
    for (const TransferFigures& figures : manager.figures()) {
        const Transfer* t = manager.find(figures.id);
        if (!t || t->size <= 0 || t->size > Transfer::MaxSize || int(t->sources.size()) > DownloadManager::MostSources ||
            int(t->chunks.size()) != t->chunkCount() || !t->partialPath.startsWith(partials.path() + QLatin1Char('/')) ||
            t->partialPath.mid(partials.path().size() + 1).contains(QLatin1Char('/')))
            __builtin_trap();
    }
    return 0;
}
