// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/stepspinbox.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOptions;

// The "Control Panel": the downloads folder, the search history, connecting at start-up,
// clearing completed downloads, the two download limits and, below them, sharing the music
// folder with its upload limits. It changes the options object only on OK.
class TfrmOptions final : public QDialog {
    Q_OBJECT
public:
    // appPath is the program's folder, whose Data folder holds the search histories.
    TfrmOptions(QWidget* owner, QString appPath);

    void LoadOptions(TOptions& options);
    void StoreOptions();

    void cmdBrowseDirectoryClick();
    void cmdClearSearchHistoryClick();
    void cmdOKClick();

    // The ranges and steps of the arrows and of typed numbers.
    static constexpr int MaxDownloadsLow = 1, MaxDownloadsHigh = 30;
    static constexpr int BandwidthLow = 32, BandwidthHigh = 10240, BandwidthStep = 32;
    static constexpr int UploadsKbHigh = 10240, UploadsKbStep = 8;
    static constexpr int MaxUploadsLow = 1, MaxUploadsHigh = 20;

private:
    static QLabel* labelFor(QWidget* control, const QString& text);
    // Accessible names and descriptions of the controls.
    void describe();
    void deleteHistoryFiles() const;
    // Asks before creating a folder that does not exist; false when there is none to use.
    bool makeFolder(const QString& folder);
    // True when files can be made in the folder; otherwise the user is told why.
    bool writable(const QString& folder);
    // The folder in the box, when typed: a full path ("~/" counts as the home folder) to an
    // existing or newly made folder, else the user is told why and it stays to be corrected.
    bool checkTypedFolder();

    QGroupBox* gbxHeader01;
    QLineEdit* txtDownloadsPath;
    QPushButton* cmdBrowseDirectory;
    QCheckBox* chkIncludeSubfolders;
    QGroupBox* gbxHeader02;
    QCheckBox* chkUseSearchHistory;
    QPushButton* cmdClearSearchHistory;
    QGroupBox* gbxHeader03;
    QCheckBox* chkAutoConnect;
    QCheckBox* chkUseWebCaches;
    QCheckBox* chkClearCompleted;
    StepSpinBox* updMaxDownloads;
    StepSpinBox* updDownloadsKb;
    QCheckBox* chkDesktopNotifications;
    QCheckBox* chkNowPlayingNotifications;
    QGroupBox* gbxSharing;
    QCheckBox* chkShareMusicFolder;
    StepSpinBox* updUploadsKb;
    StepSpinBox* updMaxUploads;
    QCheckBox* chkHideInLibrary;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    QString m_appPath;
    TOptions* m_options = nullptr;
};
