// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mymediadb.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

// A record of a file with the given title, or its name for a title.
inline MediaRecord record(const QString& folder, const QString& name, const QString& title = {})
{
    MediaRecord r;
    r.fDirectory = folder;
    r.fFileName = name;
    r.fFileSize = 1234;
    r.fTitle = title.isEmpty() ? name : title;
    r.fQuality = 128;
    r.fSeconds = 200;
    return r;
}

// A library newly made in a folder of its own.
struct MediaDBTest : ::testing::Test {
    TestFolder folder;
    QString path = folder.file(QStringLiteral("MyMedia.edb"));
    TMyMediaDB db;

    void SetUp() override { db.OpenDatabase(path); }
};
