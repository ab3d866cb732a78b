// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/hashedrows.h"

#include "common/localnames.h"
#include "common/utf8.h"
#include "library/libraryhasher.h"
#include "library/mediarows.h"

#include <string>
#include <string_view>
#include <unordered_map>

std::vector<std::pair<int, const HashedFile*>> FindHashedRows(const MediaRows& rows,
                                                              const std::vector<HashedFile>& files)
{
    const auto bytes = [](const QByteArray& utf8) {
        return std::string_view(utf8.constData(), size_t(utf8.size()));
    };
    std::vector<std::pair<int, const HashedFile*>> found;
    std::unordered_multimap<std::string, std::pair<QByteArray, const HashedFile*>, BytesHash, std::equal_to<>>
        byName;
    for (const HashedFile& file : files) {
        const QByteArray name = EncodeFileName(file.fileName);
        const QByteArray folder = file.folder.toUtf8();
        const bool onItsRow = file.hint >= 0 && size_t(file.hint) < rows.size() &&
                              rows.fileNameBytes(size_t(file.hint)) == bytes(name) &&
                              rows.folderBytes(size_t(file.hint)) == bytes(folder);
        if (onItsRow)
            found.emplace_back(file.hint, &file);
        else
            byName.emplace(std::string(bytes(name)), std::pair(folder, &file));
    }
    for (size_t row = 0; row < rows.size() && !byName.empty(); ++row) {
        const auto [first, last] = byName.equal_range(rows.fileNameBytes(row));
        for (auto it = first; it != last; ++it) {
            if (bytes(it->second.first) != rows.folderBytes(row))
                continue;
            found.emplace_back(int(row), it->second.second);
            byName.erase(it);
            break;
        }
    }
    return found;
}
