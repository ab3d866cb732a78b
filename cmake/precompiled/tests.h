// SPDX-License-Identifier: GPL-3.0-or-later
// What the test files share: GoogleTest and the widget set.
#pragma once

#include "widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
