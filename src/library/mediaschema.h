// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class SqliteConnection;

// The table tMedia and its index in the library file: made in a new library, brought up to date
// in one an older version wrote, and a file that is not a library database set aside.
class MediaSchema final {
public:
    explicit MediaSchema(SqliteConnection& db) : m_db(db) {}

    // Whether the open file answers as a database: one that is not fails its first question.
    bool readable();
    // The table and its index, in a library just created.
    void create();
    // An empty file, or a database without the table, gets the table; an older library gets
    // what it lacks, its records kept.
    void upgrade();
    // Keeps a damaged library file beside it under a new name (".damaged", numbered when needed)
    // and returns that name.
    static QString setAside(const QString& fileName);
    // Whether the table has the track and disc columns: a library that could not be brought up
    // to date lacks them.
    bool keepsTracks() const { return m_keepsTracks; }

private:
    void createIndexes();
    // A library written before files were hashed, or before track numbers were kept, gets the
    // columns it lacks, its records kept.
    void addColumns();
    QStringList columns();

    SqliteConnection& m_db;
    bool m_keepsTracks = false;
};
