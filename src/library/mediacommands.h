// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>

class MediaListModel;
class MusicStatus;
class QWidget;
class TMyMediaDB;

// The Music view's commands on library files: rename, edit details, delete, and copy their
// magnet links. Each acts on list rows, keeping the list, the library and the files together.
class MediaCommands final : public QObject {
    Q_OBJECT
public:
    MediaCommands(QWidget& view, MediaListModel& model, TMyMediaDB& db, MusicStatus& status);

    // Asks for a new name for the one selected file.
    void Rename(const QList<int>& rows);
    // Edits the one selected file's details; true when they were saved.
    bool EditDetails(const QList<int>& rows);
    // Moves the files to the trash once the user confirms.
    void Delete(const QList<int>& rows);
    // The magnet links of these files, one a line, to the clipboard.
    void CopyMagnetLinks(const QList<int>& rows);
    // A link names the file by its SHA-1: a file not hashed yet has none to give.
    bool CanCopyMagnetLinks(const QList<int>& rows) const;

private:
    bool ConfirmDelete(const QList<int>& rows);
    void Inform(const QString& text);

    QWidget& m_view;
    MediaListModel& m_model;
    TMyMediaDB& m_db;
    MusicStatus& m_status;
};
