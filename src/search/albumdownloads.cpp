// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/albumdownloads.h"

#include "common/stringutils.h"
#include "platform/searchhost.h"
#include "search/albumresultsmodel.h"
#include "search/albumsourcepicker.h"

namespace {

// One folder name: the engine splits the folder at '/', so a separator inside a name would
// make a folder of its own.
QString folderPart(QString text, const QString& unknown)
{
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char('\\'), QLatin1Char('-'));
    text = TStringUtils::TrimControls(text);
    const bool named = !text.isEmpty() && text != QStringLiteral(".") && text != QStringLiteral("..");
    return named ? text : unknown;
}

} // namespace

AlbumDownloads::AlbumDownloads(SearchHost& host, AlbumResultsModel& albums) : m_host(host), m_albums(albums)
{
}

QString AlbumDownloads::folderOf(const QString& artist, const QString& album)
{
    return folderPart(artist, tr("Unknown Artist")) + QLatin1Char('/') +
           folderPart(album, tr("Unknown Album"));
}

int AlbumDownloads::downloadAlbum(int album)
{
    const Album& chosen = m_albums.albums().at(album);
    const QString folder = folderOf(chosen.artist, chosen.album);
    const std::vector<AlbumSourcePicker::Pick> picks = AlbumSourcePicker::pick(chosen);
    for (const AlbumSourcePicker::Pick& pick : picks)
        m_albums.setDownloading(album, pick.track,
                                m_host.StartDownloadInto(pick.searchId, pick.resultId, folder));
    return int(picks.size());
}
