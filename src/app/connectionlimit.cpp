// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connectionlimit.h"

// The limit is ignored; the call has no effect.
void SetHalfOpenConnectionLimit(int) {}
