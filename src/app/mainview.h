// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's three views, numbered as their view buttons' tags and as the hundreds of their
// command buttons' tags.
enum class MainView { Music = 1, Search = 2, Downloads = 3 };
