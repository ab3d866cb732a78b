// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

// A failure of the library store.
class MediaDBError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
