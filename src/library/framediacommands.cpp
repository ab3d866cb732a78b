// SPDX-License-Identifier: GPL-3.0-or-later
// The Music view's commands: playing, renaming, editing details, deleting, locating and
// refreshing.

#include "common/formatting.h"
#include "common/localfiles.h"
#include "common/localnames.h"
#include "library/audioplayer.h"
#include "library/framedia.h"
#include "library/frmmediadetails.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/viewhost.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QTableView>

// The busy scope lasts for the whole command, whichever case runs. PlayOrStop is a toggle on the
// Playing flag: a running list is stopped, otherwise the selection starts one, and with no
// selection only a notice is shown and Playing stays false.
void TfraMedia::ToolCommand(int number)
{
    const BusyScope busy(m_busy);
    switch (MediaCommand(number)) {
    case MediaCommand::PlayOrStop:
        if (Playing) {
            Playing = false;
            StopPlaying();
        } else if (selectedRows().isEmpty()) {
            Dialogs::instance().information(this, QStringLiteral("Information"),
                                            QStringLiteral("Please select one or more files to play."));
        } else {
            Playing = true;
            PlaySelected();
        }
        break;
    case MediaCommand::Rename:
        RenameSelected();
        break;
    case MediaCommand::EditDetails:
        EditSelected();
        break;
    case MediaCommand::Delete:
        DeleteSelected();
        break;
    case MediaCommand::Locate:
        LocateMedia();
        break;
    case MediaCommand::Refresh:
        ScanFolder(m_musicFolder);
        break;
    }
}

void TfraMedia::PlaySelection()
{
    if (selectedRows().isEmpty())
        return;
    // With a list running, the first PlayOrStop stops it and clears Playing, so the second one
    // always takes the starting branch and plays the current selection.
    if (Playing)
        ToolCommand(commandNumber(MediaCommand::PlayOrStop));
    ToolCommand(commandNumber(MediaCommand::PlayOrStop));
}

void TfraMedia::PlaySelected()
{
    // The play list is rebuilt from the selected rows in their given order, so the old list's
    // place is lost.
    PlayList.Clear();
    const QList<int> rows = selectedRows();
    for (int row : rows)
        PlayList.AddFile(m_model->at(row).path(), -1);
    // The selection is cleared only for a list of several files; a single selected row stays
    // selected.
    if (rows.size() > 1)
        lvwMedia->clearSelection();
    SetPlayButton(1, QStringLiteral("Stop Playing"));
    // Rewind before PlayNext makes the first file taken the first selected row.
    PlayList.Rewind();
    PlayNext();
}

// Each call takes the list's next path. An empty path means the list ran out: the player stops,
// the caption goes back to the bare name and Playing is cleared. Otherwise the file is opened now
// and started later by tmrPlay.
void TfraMedia::PlayNext()
{
    const QString path = PlayList.NextFile();
    if (path.isEmpty()) {
        StopPlaying();
        m_host.SetCaption(QStringLiteral("Tavrin"));
        Playing = false;
        return;
    }
    m_host.SetCaption(QStringLiteral("Tavrin - ") + LocalFileTitle(ShownFileName(path)));
    openFile(path);
    // tmrPlayTimer stops this timer before calling play, so each PlayNext leads to at most one
    // play call.
    tmrPlay.start();
}

void TfraMedia::openFile(const QString& path)
{
    m_currentFile = path;
    // The new track is told before the player reports it playing.
    emit CurrentFileChanged();
    m_player->open(path);
}

void TfraMedia::SkipToNext()
{
    if (Playing)
        PlayNext();
}

void TfraMedia::SkipToPrevious()
{
    if (!Playing)
        return;
    // PlayNext then reads from the place StepBack leaves in the list.
    PlayList.StepBack();
    PlayNext();
}

void TfraMedia::tmrPlayTimer()
{
    tmrPlay.stop();
    m_player->play();
}

void TfraMedia::wmpPlayerEnded()
{
    PlayNext();
}

void TfraMedia::wmpPlayerFailed()
{
    // A file the player cannot open or play counts as played: the list goes on without it.
    ShowNotice(QStringLiteral(" Could not play ") +
               ShownFileName(m_currentFile.mid(m_currentFile.lastIndexOf(QLatin1Char('/')) + 1)));
    PlayNext();
}

void TfraMedia::StopPlaying()
{
    m_player->stop();
    SetPlayButton(0, QStringLiteral("Play Selected Files"));
}

// glyph indexes m_playStates: callers pass 0 for the play look and 1 for the stop look. Without a
// play button from the host, nothing changes.
void TfraMedia::SetPlayButton(int glyph, const QString& hint)
{
    if (QAbstractButton* button = m_host.PlayButton()) {
        button->setIcon(m_playStates[glyph]);
        button->setToolTip(hint);
    }
}

// Playing is cleared and the player stopped before the file opens, so a running list ends. Unlike
// PlayNext, tmrPlay is not started here.
void TfraMedia::PlayFile(const QString& path)
{
    Playing = false;
    StopPlaying();
    m_host.SetCaption(QStringLiteral("Tavrin - ") + LocalFileTitle(ShownFileName(path)));
    openFile(path);
}

void TfraMedia::RenameSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1) {
        Dialogs::instance().information(this, QStringLiteral("Information"),
                                        QStringLiteral("Please select a file to rename."));
        return;
    }
    MediaRow row = m_model->at(rows.front());
    // extensionOf takes the text from the last dot, lowercased: "Song.MP3" gives ".mp3", and a
    // name without a dot gives "".
    const auto extensionOf = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : name.mid(dot).toLower();
    };
    // A name that is not UTF-8 is offered as shown: taken back unchanged, it renames nothing.
    const QString shown = ShownFileName(row.fileName);
    const std::optional<QString> answer =
        Dialogs::instance().askText(this, QStringLiteral("Rename File"),
                                    QStringLiteral("Please enter the new name for the file."), shown);
    if (!answer)
        return;
    const QString newName = *answer;
    // These answers leave silently: fewer than 5 characters, no change, or another extension.
    // "x.MP3" renamed to "x.mp3" passes, since extensions compare lowercased.
    if (newName.size() < 5 || newName == row.fileName || newName == shown ||
        extensionOf(newName) != extensionOf(row.fileName))
        return;
    const auto refuse = [this](const QString& why) {
        Dialogs::instance().information(this, QStringLiteral("Information"), why);
    };
    // The new name stays a plain name in the same folder.
    if (newName.contains(QLatin1Char('/')) || newName.contains(QChar(0))) {
        refuse(QStringLiteral("The file was not renamed: a file name cannot hold a folder (\"/\").\n%1")
                   .arg(newName));
        return;
    }
    // A name that is taken is refused: an existing file is never replaced. On a file system
    // that ignores letter case the file itself may answer to the new name.
    const QString target = row.folder + QLatin1Char('/') + newName;
    if (LocalFiles::Exists(target) && !LocalFiles::SameFile(target, row.path())) {
        refuse(QStringLiteral("The file was not renamed: a file named\n%1\nis already there.").arg(newName));
        return;
    }
    QString error;
    if (!LocalFiles::Rename(row.path(), target, error)) {
        refuse(QStringLiteral("The file could not be renamed:\n%1").arg(error));
        return;
    }
    // The library record and the list row change only after the rename on disk succeeded, and the
    // record is found by its old name.
    m_db.UpdateMediaField(row.folder, row.fileName, QStringLiteral("fFileName"), newName);
    row.fileName = newName;
    m_model->replace(rows.front(), row);
}

void TfraMedia::EditSelected()
{
    // Anything but exactly one selected row does nothing, without a notice.
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    MediaRow row = m_model->at(rows.front());
    TfrmMediaDetails dialog(this);
    dialog.LoadDetails(m_db, row.folder, row.fileName);
    if (Dialogs::instance().runModal(dialog) != QDialog::Accepted)
        return;
    // The dialog writes to the library itself, so the row is refreshed from the record read back.
    // The track number is not copied into the row.
    const std::vector<MediaRecord> found = m_db.FindMedia(row.folder, row.fileName);
    if (!found.empty()) {
        const MediaRecord& r = found.front();
        row.title = r.fTitle;
        row.artist = r.fArtist;
        row.album = r.fAlbum;
        row.genre = r.fGenre;
        row.year = r.fYear;
        m_model->replace(rows.front(), row);
    }
    UpdateDetails();
}

bool TfraMedia::ConfirmDelete(const QList<int>& rows)
{
    const QString question = rows.size() == 1
                                 ? QStringLiteral("Do you really want to delete\n%1 ?")
                                       .arg(ShownFileName(m_model->at(rows.front()).fileName))
                                 : QStringLiteral("Do you really want to delete the selected files ?");
    return Dialogs::instance().confirm(this, QStringLiteral("Confirm Action"), question);
}

void TfraMedia::DeleteSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !ConfirmDelete(rows))
        return;
    // Files go to the desktop's trash, as a file manager's delete does, so a mistake can be
    // undone there.
    QStringList kept;
    // The rows are walked from the last one given to the first. When they come in ascending order,
    // each removal leaves the rows still to visit at their places. prepend keeps the kept names in
    // the selection's order.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const MediaRow media = m_model->at(*row);
        if (!LocalFiles::MoveToTrash(media.path())) {
            kept.prepend(ShownFileName(media.fileName));
            continue;
        }
        m_model->removeRowAt(*row);
        // The record goes only for a file that reached the trash; a kept file stays in both the
        // list and the library.
        m_db.DeleteMedia(media.folder, media.fileName);
    }
    setStatusText();
    if (!kept.isEmpty())
        Dialogs::instance().information(
            this, QStringLiteral("Information"),
            QStringLiteral("These files could not be moved to the trash and were kept:\n") +
                kept.join(QLatin1Char('\n')));
}

void TfraMedia::LocateMedia()
{
    ShellOpen(m_musicFolder);
}
