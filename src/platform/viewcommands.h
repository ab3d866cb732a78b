// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tool-button commands of each view. A view's ToolCommand takes them by number (the
// number a tool button carries); every caller names them.
enum class MediaCommand { PlayOrStop = 0, Rename = 1, EditDetails = 2, Delete = 3, Locate = 4, Refresh = 5 };
enum class SearchCommand { NewSearch = 0, DownloadSelected = 1 };
enum class DownloadsCommand { Preview = 0, FindMoreHosts = 1, ClearFinished = 2 };

// The number a view's ToolCommand takes for a named command.
template <typename Command>
constexpr int commandNumber(Command command)
{
    return static_cast<int>(command);
}
