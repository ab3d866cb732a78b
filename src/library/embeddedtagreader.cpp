// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/embeddedtagreader.h"

#include "media/id3v2attachments.h"
#include "platform/jpegimage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Keeps the picture's bytes as a file of folder, unless an earlier request already did.
QString keptPicture(const ID3v2Attachments& tag, const QString& folder)
{
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(tag.Picture, QCryptographicHash::Sha1).toHex()) +
        (tag.PictureFormat == ID3v2Attachments::Format::Png ? QStringLiteral(".png")
                                                            : QStringLiteral(".jpg"));
    const QString path = QDir(folder).filePath(name);
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(tag.Picture) != tag.Picture.size() || !file.commit())
        return QString();
    return path;
}

} // namespace

EmbeddedTagReader::EmbeddedTagReader(QString cacheFolder, QObject* parent)
    : QObject(parent), m_cacheFolder(std::move(cacheFolder)), m_thread([this] { run(); })
{
}

EmbeddedTagReader::~EmbeddedTagReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

QString EmbeddedTagReader::DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tavrin/covers");
}

int EmbeddedTagReader::Ask(Request request)
{
    int number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = ++m_number;
        m_waiting = std::move(request);
    }
    m_wake.notify_one();
    return number;
}

EmbeddedTags EmbeddedTagReader::ReadTags(const Request& request, const QString& cacheFolder)
{
    EmbeddedTags tags;
    tags.path = request.path;
    ID3v2Attachments tag;
    if (!tag.LoadFromFile(request.path))
        return tags;
    tags.lyrics = tag.Lyrics;
    if (tag.PictureFormat == ID3v2Attachments::Format::None ||
        (request.coverSize.isEmpty() && !request.coverFile))
        return tags;
    // Bytes that do not decode are no cover, for the panel and for the media controls alike; a
    // picture too large to decode is kept from the desktop's services as well. When only the
    // file is wanted, the smallest decode tells whether it decodes.
    const QSize shown = request.coverSize.isEmpty() ? QSize(1, 1) : request.coverSize;
    const QImage picture = tag.PictureFormat == ID3v2Attachments::Format::Png
                               ? DecodePng(tag.Picture, shown)
                               : DecodeJpeg(tag.Picture, shown);
    if (picture.isNull())
        return tags;
    if (!request.coverSize.isEmpty())
        tags.cover = picture.scaled(request.coverSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (request.coverFile)
        tags.coverFile = keptPicture(tag, cacheFolder);
    return tags;
}

void EmbeddedTagReader::run()
{
    for (;;) {
        Request request;
        int number = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_waiting; });
            if (m_stopping)
                return;
            request = std::move(*m_waiting);
            m_waiting.reset();
            number = m_number;
        }
        EmbeddedTags tags = ReadTags(request, m_cacheFolder);
        tags.request = number;
        // Posted to this object: a reader destroyed meanwhile takes the answer with it.
        QMetaObject::invokeMethod(
            this, [this, tags = std::move(tags)] { emit Read(tags); }, Qt::QueuedConnection);
    }
}
