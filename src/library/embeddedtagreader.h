// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// What a music file's tag carries for the details panel and the desktop's media controls.
struct EmbeddedTags {
    int request = 0;
    QString path;
    // Scaled to the size asked for; null when the tag holds no picture that decodes.
    QImage cover;
    // The same picture as a file of the cache folder, when asked for and found.
    QString coverFile;
    QString lyrics;
};

// Reads the picture and the lyrics of one file's ID3v2 tag on a thread of its own, so that a
// large or damaged picture never holds up the window. Only the latest request is worth
// answering: one that has not started yet is replaced by the next. The thread runs from
// construction until destruction joins it; answers come back through Read, on the thread that
// made the reader.
class EmbeddedTagReader final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        // The cover is decoded and scaled to this size; an empty size decodes no picture.
        QSize coverSize;
        // The picture is also kept, undecoded, as a file of the cache folder.
        bool coverFile = false;
    };

    // cacheFolder holds the pictures kept as files, each named after its bytes' SHA-1, so that
    // the songs of one album share one file and a picture is written once.
    explicit EmbeddedTagReader(QString cacheFolder, QObject* parent = nullptr);
    ~EmbeddedTagReader() override;

    // Returns the request's number, which its answer carries.
    int Ask(Request request);

    // $XDG_CACHE_HOME/tavrin/covers, or its usual place.
    static QString DefaultCacheFolder();
    // What the reader's thread does for one request.
    static EmbeddedTags ReadTags(const Request& request, const QString& cacheFolder);

signals:
    void Read(const EmbeddedTags& tags);

private:
    void run();

    const QString m_cacheFolder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_waiting;
    int m_number = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
