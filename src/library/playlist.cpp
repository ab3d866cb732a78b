// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playlist.h"

void TPlayList::AddFile(const QString& path, int position)
{
    // A negative position, or one at or past the end, appends. Position 2 in a three-file list
    // goes before the third file.
    if (position >= 0 && position < Files.size())
        Files.insert(position, path);
    else
        Files.append(path);
}

void TPlayList::Clear()
{
    Files.clear();
    Current = -1;
}

void TPlayList::Rewind()
{
    Current = 0;
}

QString TPlayList::NextFile()
{
    const int count = int(Files.size());
    if (count == 0)
        return {};
    // Once the last file has been handed out, Current is -1. The next call then returns an empty
    // text and leaves Current at 0, the first file.
    const QString path = Current >= 0 && Current < count ? Files.at(Current) : QString();
    ++Current;
    if (Current >= count)
        Current = -1;
    return path;
}
