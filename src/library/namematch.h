// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/scandepth.h"

#include <QString>
#include <string>

struct sqlite3_stmt;

// How the library finds a record by its folder and file name: the names compared exactly
// (case-sensitive file systems, the default) or without regard to the letter case of A to Z.
// It gives the SQL conditions of either matching and binds the names as that SQL compares them.
class NameMatch final {
public:
    void setExact(bool exact) { m_exact = exact; }
    bool exact() const { return m_exact; }

    // The condition naming one (folder, file name) pair as ?1 and ?2, and their binding.
    std::string pair() const;
    void bindPair(sqlite3_stmt* statement, const QString& folder, const QString& fileName) const;
    // The condition naming one folder's records as ?1, read through the whole table.
    std::string inFolder() const;
    // The same for one folder's records or, with ScanDepth::Subfolders, those of every folder
    // beneath it too, and their binding.
    std::string inFolders(ScanDepth depth) const;
    void bindFolders(sqlite3_stmt* statement, const QString& folder, ScanDepth depth) const;
    // The order of a folder's records by title, then file name as the names are compared, then
    // the order they were stored in.
    std::string byTitle() const;
    // Binds a folder or file name as the matching compares it.
    void bindName(sqlite3_stmt* statement, int index, const QString& name) const;

private:
    bool m_exact = true;
};
