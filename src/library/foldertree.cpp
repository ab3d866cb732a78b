// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/foldertree.h"

#include "common/localnames.h"
#include "common/mediatypes.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace {

// A folder as the file system knows it, whatever path led to it.
using FolderId = std::pair<dev_t, ino_t>;

struct Walk {
    ScanDepth depth;
    std::set<FolderId> seen;
    std::vector<FolderTree::Folder> folders;

    // Marks a folder read; false when some path already led to it.
    bool firstVisit(const struct stat& folder) { return seen.insert({folder.st_dev, folder.st_ino}).second; }

    // Takes a file entry of a folder being read: any in the music folder, music files beneath it.
    static void take(FolderTree::Folder& folder, const char* name, bool present, bool everyFile)
    {
        QString decoded = DecodeFileName(name);
        if (everyFile || MediaTypeOf(decoded) == QLatin1String("Audio"))
            folder.files.emplace_back(std::move(decoded), present);
    }

    void read(const QString& path, const QByteArray& local)
    {
        DIR* directory = ::opendir(local.constData());
        if (!directory)
            return;
        const int fd = ::dirfd(directory);
        FolderTree::Folder folder{path, {}};
        // The music folder is the first one read.
        const bool everyFile = folders.empty();
        // The folders beneath, by name, each with the status that tells whether it was read before.
        std::vector<std::pair<QByteArray, struct stat>> subfolders;
        while (const dirent* entry = ::readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // The entry type comes with the name: only links, entries of unknown type and the
            // folders to be read are looked up.
            const bool wanted = depth == ScanDepth::Subfolders && entry->d_name[0] != '.';
            const bool looked = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
            if (entry->d_type == DT_DIR && !wanted)
                continue;
            if (entry->d_type != DT_DIR && !looked) {
                take(folder, entry->d_name, true, everyFile);
                continue;
            }
            struct stat target {};
            bool present = true;
            bool isFolder = false;
            if (::fstatat(fd, entry->d_name, &target, 0) == 0)
                isFolder = S_ISDIR(target.st_mode);
            else if (::fstatat(fd, entry->d_name, &target, AT_SYMLINK_NOFOLLOW) == 0)
                present = false; // a link that leads nowhere: listed, yet its file is missing
            else
                continue;
            if (!isFolder)
                take(folder, entry->d_name, present, everyFile);
            else if (wanted)
                subfolders.emplace_back(entry->d_name, target);
        }
        ::closedir(directory);
        folders.push_back(std::move(folder));
        // In name order, so that a folder reached by two paths is always read by the same one.
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, found] : subfolders)
            if (firstVisit(found))
                read(path + QLatin1Char('/') + DecodeFileName(name.constData()), local + '/' + name);
    }
};

} // namespace

std::vector<FolderTree::Folder> FolderTree::Read(const QString& root, ScanDepth depth)
{
    Walk walk{depth, {}, {}};
    const QByteArray local = EncodeFileName(root);
    struct stat found {};
    if (::stat(local.constData(), &found) == 0)
        walk.firstVisit(found);
    walk.read(root, local);
    // A music folder that is missing or cannot be read holds no files: its records go.
    if (walk.folders.empty())
        walk.folders.push_back({root, {}});
    return std::move(walk.folders);
}
