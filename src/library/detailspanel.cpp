// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/detailspanel.h"

#include "common/fileutils.h"
#include "common/formatting.h"
#include "common/localnames.h"
#include "common/stringutils.h"
#include "library/albumartfiles.h"
#include "library/embeddedtagreader.h"
#include "library/mediarows.h"
#include "platform/artwork.h"
#include "platform/jpegimage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>

DetailsPanel::DetailsPanel(const AlbumArtFiles& files, QWidget* parent)
    : QWidget(parent), m_files(files),
      m_tagReader(new EmbeddedTagReader(EmbeddedTagReader::DefaultCacheFolder(), this))
{
    setObjectName(QStringLiteral("pnlMediaDetails"));
    imgCover = new QLabel(this);
    imgCover->setObjectName(QStringLiteral("imgCover"));
    imgCover->setFixedSize(200, 200);
    imgCover->setAccessibleName(tr("Cover"));
    imgCover->setAccessibleDescription(tr("The cover of the selected song's album"));
    imgCover->setScaledContents(true);
    ShowDefaultCover();
    memLyric = new QTextEdit(this);
    memLyric->setObjectName(QStringLiteral("memLyric"));
    memLyric->setReadOnly(true);
    memLyric->setAccessibleName(tr("Lyrics"));
    memLyric->setAccessibleDescription(tr("The lyrics of the selected song, where Tavrin has them"));
    memLyric->setAlignment(Qt::AlignCenter);
    QFont bold = memLyric->font();
    bold.setBold(true);
    memLyric->setFont(bold);
    memLyric->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowNoLyric();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(imgCover, 0, Qt::AlignTop);
    layout->addWidget(memLyric, 1);
    connect(m_tagReader, &EmbeddedTagReader::Read, this, &DetailsPanel::ShowEmbedded);
}

void DetailsPanel::ShowNoSong()
{
    m_request = 0;
    ShowDefaultCover();
    ShowNoLyric();
}

void DetailsPanel::ShowSong(const MediaRow& row)
{
    m_request = 0;
    const QString cover = m_files.OwnCoverFile(row.artist, row.album);
    if (cover.isEmpty())
        ShowDefaultCover();
    else
        ShowCover(cover);
    const QString lyric = m_files.LyricFile(row.artist, row.title);
    const bool needLyric = lyric.isEmpty() || !QFile::exists(lyric);
    if (needLyric)
        ShowNoLyric();
    else
        ShowLyric(lyric);
    // Files of their own win; what is missing may be in the file's tag, read away from the
    // window's thread. Until it comes the panel shows the default cover and no lyric.
    const bool needCover = cover.isEmpty();
    if (!needCover && !needLyric)
        return;
    m_lyricHeading = needLyric ? row.artist + QStringLiteral(" - ") + row.title : QString();
    m_request = m_tagReader->Ask({row.path(), needCover ? imgCover->size() : QSize(), false});
}

void DetailsPanel::ShowEmbedded(const EmbeddedTags& tags)
{
    if (tags.request != m_request)
        return;
    if (!tags.cover.isNull())
        imgCover->setPixmap(QPixmap::fromImage(tags.cover));
    if (!m_lyricHeading.isEmpty() && !tags.lyrics.isEmpty())
        ShowLyricText(m_lyricHeading, tags.lyrics);
}

void DetailsPanel::ShowCover(const QString& path)
{
    const QImage picture = QFile::exists(path) ? LoadJpegFile(path, imgCover->size()) : QImage();
    if (picture.isNull())
        ShowDefaultCover();
    else
        imgCover->setPixmap(QPixmap::fromImage(picture));
}

void DetailsPanel::ShowDefaultCover()
{
    // The default cover file, or the program's own picture when that file is missing or damaged.
    const QString path = m_files.DefaultCoverFile();
    const QImage picture = QFile::exists(path) ? LoadJpegFile(path, imgCover->size()) : QImage();
    imgCover->setPixmap(picture.isNull() ? Artwork::defaultCover(200) : QPixmap::fromImage(picture));
}

void DetailsPanel::ShowNoLyric()
{
    SetLyricText(QLatin1Char('\n') + tr("No Lyric Available"));
}

void DetailsPanel::ShowLyric(const QString& path)
{
    if (!QFile::exists(path)) {
        ShowNoLyric();
        return;
    }
    ShowLyricText(LocalFileTitle(path), QString::fromUtf8(TFileUtils::LoadFileText(path)));
}

void DetailsPanel::ShowLyricText(const QString& heading, const QString& lyric)
{
    QStringList lines = lyric.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& line : lines)
        line = TStringUtils::TrimControls(line);
    const QString text = TStringUtils::TrimControls(lines.join(QLatin1Char('\n')));
    SetLyricText(QLatin1Char('\n') + heading + QStringLiteral("\n\n") + text);
}

void DetailsPanel::SetLyricText(const QString& text)
{
    // Each line centred, from the top.
    memLyric->setPlainText(text);
    memLyric->selectAll();
    memLyric->setAlignment(Qt::AlignCenter);
    memLyric->moveCursor(QTextCursor::Start);
}
