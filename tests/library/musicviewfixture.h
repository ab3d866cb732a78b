// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fakehost.h"
#include "library/framedia.h"
#include "support/childnamed.h"
#include "support/mp3builder.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/testfolder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <memory>

// A short MP3 under an ID3v2 tag with these texts, and a track number ("n" or "n/m") when given.
inline QByteArray tagged(const char* title, const char* artist, const char* album,
                         const char* track = nullptr)
{
    using mp3::latin1Text;
    QList<mp3::Frame> frames{
        {"TIT2", latin1Text(title)}, {"TPE1", latin1Text(artist)}, {"TALB", latin1Text(album)}};
    if (track)
        frames.append({"TRCK", latin1Text(track)});
    return mp3::id3v2(3, frames) + mp3::stream({}, 32000);
}

// The Music view over a folder of tagged songs (three, unless a test names others), playing
// through a recorder player.
struct MusicViewFixture {
    TestFolder app;
    TestFolder music;
    RecordingDialogs dialogs;
    FakeHost host{app.path()};
    RecorderPlayer* player = nullptr;
    std::unique_ptr<TfraMedia> view;
    // The music folder's files, by name.
    QList<std::pair<QString, QByteArray>> songs{{QStringLiteral("1.mp3"), tagged("Alpha", "Art", "Alb")},
                                                {QStringLiteral("2.mp3"), tagged("Beta", "Art", "Other")},
                                                {QStringLiteral("3.mp3"), tagged("Gamma", "Band", "Alb")}};

    void OpenView(double fileLength = 0)
    {
        auto recorder = std::make_unique<RecorderPlayer>();
        player = recorder.get();
        player->fileLength = fileLength;
        OpenViewWith(std::move(recorder));
    }

    // The view playing through another player (the real one).
    void OpenViewWith(std::unique_ptr<AudioPlayer> audio)
    {
        for (const char* folder : {"Data", "Covers", "Lyrics"})
            QDir(app.path()).mkdir(QString::fromLatin1(folder));
        for (const auto& [name, bytes] : songs)
            music.write(name, bytes);
        view = std::make_unique<TfraMedia>(host, std::move(audio));
        view->Initialize();
        view->SetMusicFolder(music.path());
    }

    // The view's controls and timers, found by name as a user finds them by their place.
    QTableView* list() const { return childNamed<QTableView>(view.get(), QStringLiteral("lvwMedia")); }
    QLabel* cover() const { return childNamed<QLabel>(view.get(), QStringLiteral("imgCover")); }
    QTextEdit* lyric() const { return childNamed<QTextEdit>(view.get(), QStringLiteral("memLyric")); }
    QLineEdit* filterBox() const { return childNamed<QLineEdit>(view.get(), QStringLiteral("txtFilter")); }
    QTimer* timer(const char* name) const { return childNamed<QTimer>(view.get(), QLatin1String(name)); }
};
