// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/hashedrows.h"

#include "common/localnames.h"
#include "common/utf8.h"
#include "library/libraryhasher.h"
#include "library/mediarows.h"
#include "library/trackfiller.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// A file a background job reports on, and the list row it was given, -1 when none.
struct ListedFile {
    // Folder and name identify the file; hint is the row it was given.
    QString folder;
    QString fileName;
    int hint = -1;
};

// The rows of the files given, each with the file's place among them.
std::vector<std::pair<int, size_t>> findListedRows(const MediaRows& rows,
                                                   const std::vector<ListedFile>& files)
{
    // Comparisons are made on the stored bytes, never on QStrings.
    const auto bytes = [](const QByteArray& utf8) {
        return std::string_view(utf8.constData(), size_t(utf8.size()));
    };
    std::vector<std::pair<int, size_t>> found;
    std::unordered_multimap<std::string, std::pair<QByteArray, size_t>, BytesHash, std::equal_to<>> byName;
    for (size_t at = 0; at < files.size(); ++at) {
        const ListedFile& file = files[at];
        const QByteArray name = EncodeFileName(file.fileName);
        const QByteArray folder = file.folder.toUtf8();
        // A hint is used only when it lies inside the list and that row holds the same name and
        // folder; any other file goes to the lookup by name.
        const bool onItsRow = file.hint >= 0 && size_t(file.hint) < rows.size() &&
                              rows.fileNameBytes(size_t(file.hint)) == bytes(name) &&
                              rows.folderBytes(size_t(file.hint)) == bytes(folder);
        if (onItsRow)
            found.emplace_back(file.hint, at);
        else
            byName.emplace(std::string(bytes(name)), std::pair(folder, at));
    }
    // The scan stops early once every file has found its row.
    for (size_t row = 0; row < rows.size() && !byName.empty(); ++row) {
        const auto [first, last] = byName.equal_range(rows.fileNameBytes(row));
        for (auto it = first; it != last; ++it) {
            if (bytes(it->second.first) != rows.folderBytes(row))
                continue;
            found.emplace_back(int(row), it->second.second);
            // A matched entry is erased, so two entries for the same file take two different rows,
            // and a row takes at most one entry.
            byName.erase(it);
            break;
        }
    }
    // Hinted matches come first, then the others in row order; files without a row are absent.
    return found;
}

// The pointers returned point into files and stay valid only while that vector lives and is not
// changed.
template <typename File>
std::vector<std::pair<int, const File*>> findRows(const MediaRows& rows, const std::vector<File>& files,
                                                  int (*hintOf)(const File&))
{
    std::vector<ListedFile> listed;
    listed.reserve(files.size());
    for (const File& file : files)
        listed.push_back({file.folder, file.fileName, hintOf(file)});
    std::vector<std::pair<int, const File*>> found;
    for (const auto& [row, at] : findListedRows(rows, listed))
        found.emplace_back(row, &files[at]);
    return found;
}

} // namespace

std::vector<std::pair<int, const HashedFile*>> FindHashedRows(const MediaRows& rows,
                                                              const std::vector<HashedFile>& files)
{
    return findRows<HashedFile>(rows, files, [](const HashedFile& file) { return file.hint; });
}

std::vector<std::pair<int, const FilledTrack*>> FindFilledRows(const MediaRows& rows,
                                                               const std::vector<FilledTrack>& files)
{
    // The filler reads the library, not the list: its files come without rows.
    return findRows<FilledTrack>(rows, files, [](const FilledTrack&) { return -1; });
}
