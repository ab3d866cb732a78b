// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mediacommands.h"

#include "common/localfiles.h"
#include "common/localnames.h"
#include "common/magnetlink.h"
#include "library/frmmediadetails.h"
#include "library/medialistmodel.h"
#include "library/musicstatus.h"
#include "library/mymediadb.h"
#include "platform/dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

MediaCommands::MediaCommands(QWidget& view, MediaListModel& model, TMyMediaDB& db, MusicStatus& status)
    : QObject(&view), m_view(view), m_model(model), m_db(db), m_status(status)
{
}

void MediaCommands::Inform(const QString& text)
{
    // The dialog is parented to the view, so it shows over it.
    Dialogs::instance().information(&m_view, tr("Information"), text);
}

void MediaCommands::Rename(const QList<int>& rows)
{
    if (rows.size() != 1) {
        Inform(tr("Please select a file to rename."));
        return;
    }
    // A copy of the row: the list changes only when replace hands it back.
    MediaRow row = m_model.at(rows.front());
    // The extension runs from the last dot, in lower case: "Song.MP3" gives ".mp3". A name without
    // a dot gives an empty one, so two such names count as having the same extension.
    const auto extensionOf = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : name.mid(dot).toLower();
    };
    // A name that is not UTF-8 is offered as shown: taken back unchanged, it renames nothing.
    const QString shown = ShownFileName(row.fileName);
    const std::optional<QString> answer = Dialogs::instance().askText(
        &m_view, tr("Rename File"), tr("Please enter the new name for the file."), shown);
    if (!answer)
        return;
    const QString newName = *answer;
    // A name under five characters, an unchanged name or a changed extension is dropped without a
    // word; only the letter case of the extension may differ, so "a.MP3" may become "b.mp3".
    if (newName.size() < 5 || newName == row.fileName || newName == shown ||
        extensionOf(newName) != extensionOf(row.fileName))
        return;
    // The new name stays a plain name in the same folder.
    if (newName.contains(QLatin1Char('/')) || newName.contains(QChar(0))) {
        Inform(tr("The file was not renamed: a file name cannot hold a folder (\"/\").\n%1").arg(newName));
        return;
    }
    // A name that is taken is refused: an existing file is never replaced. On a file system
    // that ignores letter case the file itself may answer to the new name.
    const QString target = row.folder + QLatin1Char('/') + newName;
    // A target that is this same file is let through, so a name that differs only in letter case
    // can still be given.
    if (LocalFiles::Exists(target) && !LocalFiles::SameFile(target, row.path())) {
        Inform(tr("The file was not renamed: a file named\n%1\nis already there.").arg(newName));
        return;
    }
    QString error;
    if (!LocalFiles::Rename(row.path(), target, error)) {
        Inform(tr("The file could not be renamed:\n%1").arg(error));
        return;
    }
    // The library is told only after the file was renamed, and it is looked up by the old name, so
    // this must come before row.fileName changes.
    m_db.UpdateMediaField(row.folder, row.fileName, QStringLiteral("fFileName"), newName);
    row.fileName = newName;
    m_model.replace(rows.front(), row);
}

bool MediaCommands::EditDetails(const QList<int>& rows)
{
    if (rows.size() != 1)
        return false;
    MediaRow row = m_model.at(rows.front());
    TfrmMediaDetails dialog(&m_view);
    dialog.LoadDetails(m_db, row.folder, row.fileName);
    // The dialog saves the details itself; a dialog that was not accepted leaves the list as it
    // was.
    if (Dialogs::instance().runModal(dialog) != QDialog::Accepted)
        return false;
    // The record is read back from the library, so the row shows what was stored.
    const std::vector<MediaRecord> found = m_db.FindMedia(row.folder, row.fileName);
    if (!found.empty()) {
        const MediaRecord& r = found.front();
        row.title = r.fTitle;
        row.artist = r.fArtist;
        row.album = r.fAlbum;
        row.genre = r.fGenre;
        row.year = r.fYear;
        row.track = r.fTrack;
        row.disc = r.fDisc;
        m_model.replace(rows.front(), row);
    }
    return true;
}

bool MediaCommands::ConfirmDelete(const QList<int>& rows)
{
    const QString question =
        rows.size() == 1
            ? tr("Do you really want to delete\n%1 ?\nIt goes to the trash.")
                  .arg(ShownFileName(m_model.at(rows.front()).fileName))
            : tr("Do you really want to delete the selected files ?\nThey go to the trash.");
    return Dialogs::instance().confirm(&m_view, tr("Confirm Action"), question);
}

void MediaCommands::Delete(const QList<int>& rows)
{
    if (rows.isEmpty() || !ConfirmDelete(rows))
        return;
    // Files go to the desktop's trash, as a file manager's delete does, so a mistake can be
    // undone there.
    QStringList kept;
    // Walked from the last row given: when the rows come in ascending order, removing one never
    // moves the rows still to be visited.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const MediaRow media = m_model.at(*row);
        if (!LocalFiles::MoveToTrash(media.path())) {
            // Prepending while walking backwards lists the kept files in the order they were
            // given.
            kept.prepend(ShownFileName(media.fileName));
            continue;
        }
        m_model.removeRowAt(*row);
        // A file that could not go to the trash stays in both the list and the library.
        m_db.DeleteMedia(media.folder, media.fileName);
    }
    // The count is shown again even when no file went, which is harmless.
    m_status.ShowCount();
    if (!kept.isEmpty())
        Inform(tr("These files could not be moved to the trash and were kept:\n") +
               kept.join(QLatin1Char('\n')));
}

bool MediaCommands::CanCopyMagnetLinks(const QList<int>& rows) const
{
    // An empty selection gives false; otherwise every row given must be hashed.
    bool hashed = !rows.isEmpty();
    for (int row : rows)
        hashed = hashed && m_model.rows().hashed(size_t(row));
    return hashed;
}

void MediaCommands::CopyMagnetLinks(const QList<int>& rows)
{
    QStringList links;
    for (int row : rows) {
        const MediaRow file = m_model.at(row);
        // A row without a SHA-1 is skipped rather than given a link with none.
        if (!file.sha1.isEmpty())
            links << MagnetLink{file.sha1, ShownFileName(file.fileName), file.size}.text();
    }
    // Without any link the clipboard keeps what it held.
    if (!links.isEmpty())
        QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}
