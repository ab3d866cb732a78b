// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class AlbumArtFiles;
class EmbeddedTagReader;
struct EmbeddedTags;
struct MediaRow;
class QLabel;
class QTextEdit;

// The panel under the Music list: the selected song's album cover and its lyrics, from the
// program's own files first and else from the song's tag.
class DetailsPanel final : public QWidget {
    Q_OBJECT
public:
    DetailsPanel(const AlbumArtFiles& files, QWidget* parent);

    // One selected song's cover and lyric.
    void ShowSong(const MediaRow& row);
    // No song, or more than one: the default cover and no lyric.
    void ShowNoSong();

private:
    void ShowCover(const QString& path);
    void ShowDefaultCover();
    void ShowLyric(const QString& path);
    void ShowLyricText(const QString& heading, const QString& text);
    void ShowNoLyric();
    void SetLyricText(const QString& text);
    // The selected file's own picture and lyrics, read from its tag after the selection.
    void ShowEmbedded(const EmbeddedTags& tags);

    const AlbumArtFiles& m_files;
    QLabel* imgCover;
    QTextEdit* memLyric;
    EmbeddedTagReader* m_tagReader;
    // The tag read asked for the selected file; 0 when its answer is not wanted.
    int m_request = 0;
    QString m_lyricHeading;
};
