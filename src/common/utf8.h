#pragma once

#include <string_view>

// Whether bytes are UTF-8 that QString::fromUtf8 reads and toUtf8 gives back unchanged: valid
// (no stray, overlong or surrogate sequence, nothing above U+10FFFF) and without a byte order
// mark at the start, which the reading passes over.
bool IsPlainUtf8(std::string_view bytes);
