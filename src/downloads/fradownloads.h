// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "downloads/downloadsmodel.h"
#include "platform/viewcommands.h"
#include "platform/viewframe.h"

#include <QDateTime>
#include <QSet>
#include <cstdint>

class DownloadsHost;
class QMenu;
class QTableView;
class TOptions;

// The Downloads view: one row per download, with the commands on them.
class TfraDownloads final : public ViewFrame {
    Q_OBJECT
public:
    TfraDownloads(DownloadsHost& host, TOptions& options, QWidget* parent = nullptr);

    void Initialize() override;
    // Notes which downloads the user left paused (Data/paused.dat), once the engine's downloads
    // were listed.
    void Finalize() override;
    // 0 preview, 1 find more hosts, 2 clear completed and cancelled.
    void ToolCommand(int number) override;

    // Calls of the main window, as the engine reports its downloads.
    void AddDownload(int32_t downloadId, const QString& fileName, int32_t fileSize,
                     int32_t received);
    // The size of a download whose size was not known when it was added.
    void SetSize(int32_t downloadId, int32_t fileSize);
    void UpdateDownload(int32_t downloadId, int32_t received, int32_t secondsLeft, int32_t rate,
                        int32_t hostsKnown, int32_t hostsActive);
    void DownloadComplete(int32_t downloadId);
    // The name a complete download's file landed under in the music folder: a song already there
    // keeps its name and the new copy is numbered.
    void SetLandedName(int32_t downloadId, const QString& fileName);
    // That name while the download's row is complete, else an empty text.
    QString LandedName(int32_t downloadId) const;
    // The downloads the user left paused at the last exit: the engine pauses every download
    // when the program ends, so only this note tells them from the others.
    QSet<int32_t> PausedLastTime();
    // Shows a listed download as paused; it is not restarted.
    void KeepPaused(int32_t downloadId);
    // The engine waits for a free slot or a source. Where a source holds it in its queue, the
    // row's tooltip tells the place (0 when not said), the source and the next try (invalid when
    // not known).
    void DownloadQueued(int32_t downloadId, int32_t position = 0, const QString& host = {},
                        const QDateTime& nextTry = {});
    // The engine could not write the file; the partial is kept and Resume tries again.
    enum class Failure { DiskFull, FolderNotWritable };
    void DownloadFailed(int32_t downloadId, Failure failure);

    // Commands.
    void ClearCompletedAndCancelled();
    void PreviewSelected();
    void PauseDownloads(bool selectedOnly);
    void ResumeDownloads(bool selectedOnly);
    void CancelDownloads(bool selectedOnly);
    void FindMoreHosts();
    // The magnet links of the selected downloads whose SHA-1 is known, one a line, to the
    // clipboard.
    void CopyMagnetLinks();

    // Whether the list holds the download; and whether its size is still unknown (0).
    bool IsListed(int32_t downloadId) const;
    bool SizeUnknown(int32_t downloadId) const;
    // Whether a file of this name and size is listed and neither complete nor cancelled.
    bool Downloading(const QString& fileName, int32_t size) const;
    // The list, for the memory of its columns.
    QTableView* listView() const { return lvwDownloads; }
    // Whether the list has the keyboard, as its progress bars are drawn.
    bool listHasFocus() const { return ListHasFocus; }
    DownloadsModel& downloads() { return *m_model; }
    // Enables the menu's commands for the selection.
    void popDownloadsPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    bool ConfirmCancel(bool selectedOnly);
    // The rows a command walks, first to last: all, or the selected ones.
    QList<int> rowsFor(bool selectedOnly) const;
    void setRow(int row, const std::function<void(DownloadRow&)>& change);
    // Sets the status of the download's row and forgets where it waits.
    void setIdle(int32_t downloadId, DownloadStatus status);
    void setStatusText();
    QString pausedPath() const;

    QTableView* lvwDownloads;
    QMenu* popDownloads;
    QAction* mnuPopDownloadsPreview;
    QAction* mnuPopDownloadsPause;
    QAction* mnuPopDownloadsResume;
    QAction* mnuPopDownloadsCancel;
    QAction* mnuPopDownloadsFindMoreSources;
    QAction* mnuPopDownloadsPauseAll;
    QAction* mnuPopDownloadsResumeAll;
    QAction* mnuPopDownloadsCancelAll;
    QAction* mnuPopDownloadsClearCompleted;
    QAction* mnuPopDownloadsCopyMagnet;
    bool ListHasFocus = false;
    DownloadsHost& m_host;
    TOptions& m_options;
    DownloadsModel* m_model;
    bool m_listed = false; // the engine's downloads were listed, so the rows stand for them all
};
