// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/albumartfiles.h"

#include "platform/viewhost.h"

#include <QFile>

namespace {

// A tag text as part of a cover or lyric file name: '/' becomes '_', so the name stays one file
// of its folder whatever the tag says. A text with a ".." path element is refused outright.
bool coverNamePart(const QString& text, QString& part)
{
    for (QStringView element : QStringView(text).split(QLatin1Char('/')))
        if (element == QLatin1String(".."))
            return false;
    part = text;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.remove(QChar(0));
    return true;
}

} // namespace

QString AlbumArtFiles::OwnCoverFile(const QString& artist, const QString& album) const
{
    QString artistPart, albumPart;
    if (coverNamePart(artist, artistPart) && coverNamePart(album, albumPart)) {
        const QString file = m_host.AppPath() + QStringLiteral("/Covers/") + artistPart +
                             QStringLiteral(" - ") + albumPart + QStringLiteral(".jpg");
        if (QFile::exists(file))
            return file;
    }
    return QString();
}

QString AlbumArtFiles::CoverFile(const QString& artist, const QString& album) const
{
    const QString own = OwnCoverFile(artist, album);
    if (!own.isEmpty())
        return own;
    const QString fallback = DefaultCoverFile();
    return QFile::exists(fallback) ? fallback : QString();
}

QString AlbumArtFiles::DefaultCoverFile() const
{
    return m_host.AppPath() + QStringLiteral("/Covers/defaultcover.jpg");
}

QString AlbumArtFiles::LyricFile(const QString& artist, const QString& title) const
{
    QString artistPart, titlePart;
    if (!coverNamePart(artist, artistPart) || !coverNamePart(title, titlePart))
        return QString();
    return m_host.AppPath() + QStringLiteral("/Lyrics/") + artistPart + QStringLiteral(" - ") + titlePart +
           QStringLiteral(".txt");
}
