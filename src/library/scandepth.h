// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How far below the music folder the library reads: the folder alone, or every folder beneath it.
enum class ScanDepth { TopFolder, Subfolders };
