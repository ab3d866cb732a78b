// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/scandepth.h"

#include <QString>
#include <utility>
#include <vector>

// The entries of the music folder that are not folders, and with ScanDepth::Subfolders the music
// files of every folder beneath it. Hidden folders (".name") are passed over, as are folders that
// cannot be read; links are followed, but a folder reached again (a link back up the tree) is read
// once, by the first path in name order. In the music folder itself every file entry counts,
// whatever its name or attributes; beneath it, where albums keep their covers, play lists and rip
// logs beside the songs, only files of the audio type do.
class FolderTree final {
public:
    struct File {
        File(QString n, bool p) : name(std::move(n)), present(p) {}
        QString name;
        bool present; // false for a link that leads nowhere
    };
    struct Folder {
        QString path;
        std::vector<File> files;
    };

    // The root comes first, each folder before those beneath it.
    static std::vector<Folder> Read(const QString& root, ScanDepth depth);
};
