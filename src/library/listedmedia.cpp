// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/listedmedia.h"

#include "platform/systemicons.h"

namespace {

// Where a name's extension begins, as SystemIcons finds it: behind the last dot, unless a slash
// or backslash comes after it. Its tail from the last of those marks names the same icon.
std::string_view extensionTail(std::string_view fileName)
{
    const size_t mark = fileName.find_last_of("./\\");
    return mark == std::string_view::npos ? fileName : fileName.substr(mark);
}

} // namespace

void ListedMedia::Expect(size_t count)
{
    rows = MediaRows();
    keys.clear();
    hashing.clear();
    m_groupFolder.clear();
    // Titles and file names of about forty bytes.
    rows.reserve(count, count * 40);
    keys.reserve(count, count * 30);
    hashing.push_back({});
    hashing.back().files.reserve(count);
    hashing.back().names.reserve(count * 32);
}

int ListedMedia::iconOf(std::string_view fileName)
{
    const std::string_view tail = extensionTail(fileName);
    if (!m_iconKnown || tail != m_lastExtension) {
        m_lastIcon = SystemIcons::shared().IconIndexForName(QString::fromUtf8(tail.data(), qsizetype(tail.size())));
        m_lastExtension = tail;
        m_iconKnown = true;
    }
    return m_lastIcon;
}

void ListedMedia::Take(const MediaFields& f)
{
    const size_t row = rows.size();
    rows.append(f, iconOf(f.fileName));
    keys.add(rows.titleBytes(row), rows.artistBytes(row), rows.albumBytes(row));
    // A folder that matches without regard to letter case may be stored written otherwise: each
    // way it is written has its group. The first group has room for all.
    if (!hashing.back().files.empty() && f.folder != m_groupFolder) {
        // A group ends at its size: in a tree of ten thousand album folders, the room the first
        // one was given and the room each one grew into would hold more than the rows.
        hashing.back().files.shrink_to_fit();
        hashing.back().names.shrink_to_fit();
        hashing.emplace_back();
    }
    if (hashing.back().files.empty()) {
        hashing.back().folder = rows.folder(row);
        m_groupFolder = f.folder;
    }
    hashing.back().add(rows.fileNameBytes(row), {f.hashedSize, f.hashedTime, int(row), f.sha1.size() != 0});
}

void ListedMedia::OrderRows(const std::vector<uint32_t>& order)
{
    std::vector<uint32_t> listRows(order.size());
    for (size_t row = 0; row < order.size(); ++row)
        listRows[order[row]] = uint32_t(row);
    for (FolderFiles& group : hashing)
        for (FolderFile& file : group.files)
            file.hint = int(listRows[size_t(file.hint)]);
    keys.place(std::move(listRows));
    rows.reorder(order);
    rows.shrink();
}
