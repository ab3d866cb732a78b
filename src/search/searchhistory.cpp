// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/searchhistory.h"

#include "common/fileutils.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kKeywordsFile = QStringLiteral("/keywords.dat");
const QString kArtistsFile = QStringLiteral("/artists.dat");
const QString kAlbumsFile = QStringLiteral("/albums.dat");

void loadBox(QComboBox* box, const QString& path)
{
    box->clear();
    if (!QFile::exists(path))
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(TFileUtils::LoadFileText(path)).split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    box->addItems(lines);
}

void saveBox(const QComboBox* box, const QString& path)
{
    QByteArray text;
    for (int i = 0; i < box->count(); ++i)
        text += box->itemText(i).toUtf8() + "\r\n";
    TFileUtils::SaveFileText(path, text);
}

} // namespace

SearchHistory::SearchHistory(const Boxes& boxes) : m_boxes(boxes) {}

void SearchHistory::load(const QString& dataFolder)
{
    loadBox(m_boxes.keywords, dataFolder + kKeywordsFile);
    for (QComboBox* box : {m_boxes.artists, m_boxes.songArtists, m_boxes.albumArtists})
        loadBox(box, dataFolder + kArtistsFile);
    loadBox(m_boxes.albums, dataFolder + kAlbumsFile);
}

void SearchHistory::save(const QString& dataFolder) const
{
    saveBox(m_boxes.keywords, dataFolder + kKeywordsFile);
    saveBox(m_boxes.artists, dataFolder + kArtistsFile);
    saveBox(m_boxes.albums, dataFolder + kAlbumsFile);
}

void SearchHistory::remember(bool keywords, const QString& query)
{
    if (keywords) {
        add(m_boxes.keywords, query);
        return;
    }
    for (QComboBox* box : {m_boxes.artists, m_boxes.songArtists, m_boxes.albumArtists})
        add(box, query);
}

void SearchHistory::rememberAlbum(const QString& artist, const QString& album)
{
    remember(false, artist);
    add(m_boxes.albums, album);
}

void SearchHistory::add(QComboBox* box, const QString& text)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    const QString shown = box->currentText();
    box->insertItem(0, text);
    if (box->count() > Limit)
        box->removeItem(box->count() - 1);
    box->setEditText(shown);
}
