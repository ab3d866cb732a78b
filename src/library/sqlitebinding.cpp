// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/sqlitebinding.h"

#include "common/localnames.h"

#include <QByteArray>
#include <algorithm>
#include <sqlite3.h>

void BindText(sqlite3_stmt* statement, int index, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void BindKeptText(sqlite3_stmt* statement, int index, QStringView text)
{
    // A null text has no characters to point at, and SQLite would take the null pointer for
    // NULL: it is stored as the empty text every other way stores it.
    if (text.isNull()) {
        sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
        return;
    }
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (plain)
        sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    else
        BindText(statement, index, text);
}

bool BindStrayName(sqlite3_stmt* statement, int index, QStringView name, bool lowered)
{
    if (!HasStrayBytes(name))
        return false;
    const QByteArray bytes = EncodeFileName(name);
    if (lowered || !HasStrayBytes(DecodeFileName({bytes.constData(), size_t(bytes.size())})))
        sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return true;
}
