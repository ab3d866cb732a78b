// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/frmoptions.h"

#include "common/fileutils.h"
#include "platform/controltexts.h"
#include "platform/dialogs.h"
#include "settings/options.h"
#include "settings/stepspinbox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// LoadOptions must run before OK is pressed: checkTypedFolder and StoreOptions read and write
// through m_options, which stays null until then.
TfrmOptions::TfrmOptions(QWidget* owner, QString appPath)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_appPath(std::move(appPath))
{
    setWindowTitle(QStringLiteral("Control Panel"));

    gbxHeader01 = new QGroupBox(QStringLiteral("Downloads Folder"), this);
    // Each control's object name equals its member name, so findChild can look it up by that name.
    gbxHeader01->setObjectName(QStringLiteral("gbxHeader01"));
    txtDownloadsPath = new QLineEdit(gbxHeader01);
    txtDownloadsPath->setObjectName(QStringLiteral("txtDownloadsPath"));
    cmdBrowseDirectory = new QPushButton(QStringLiteral("..."), gbxHeader01);
    cmdBrowseDirectory->setObjectName(QStringLiteral("cmdBrowseDirectory"));
    // The browse button keeps a narrow fixed width while column 0 takes the spare width (see the
    // column stretch below).
    cmdBrowseDirectory->setFixedWidth(32);
    chkIncludeSubfolders = new QCheckBox(tr("Include subfolders"), gbxHeader01);
    chkIncludeSubfolders->setObjectName(QStringLiteral("chkIncludeSubfolders"));
    chkIncludeSubfolders->setToolTip(
        tr("The music library also lists the music in the folders beneath this one"));
    auto* folder = new QGridLayout(gbxHeader01);
    folder->addWidget(txtDownloadsPath, 0, 0);
    folder->addWidget(cmdBrowseDirectory, 0, 1);
    // The subfolders check box spans both columns of row 1, under the path and the button.
    folder->addWidget(chkIncludeSubfolders, 1, 0, 1, 2);
    folder->setColumnStretch(0, 1);

    gbxHeader02 = new QGroupBox(QStringLiteral("Search"), this);
    gbxHeader02->setObjectName(QStringLiteral("gbxHeader02"));
    chkUseSearchHistory = new QCheckBox(QStringLiteral("Use search history"), gbxHeader02);
    chkUseSearchHistory->setObjectName(QStringLiteral("chkUseSearchHistory"));
    cmdClearSearchHistory = new QPushButton(QStringLiteral("Clear last searches"), gbxHeader02);
    cmdClearSearchHistory->setObjectName(QStringLiteral("cmdClearSearchHistory"));
    auto* search = new QHBoxLayout(gbxHeader02);
    // Stretch factor 1 gives the check box the spare width, which pushes the clear button to the
    // right edge.
    search->addWidget(chkUseSearchHistory, 1);
    search->addWidget(cmdClearSearchHistory);

    gbxHeader03 = new QGroupBox(QStringLiteral("Network"), this);
    gbxHeader03->setObjectName(QStringLiteral("gbxHeader03"));
    chkAutoConnect = new QCheckBox(QStringLiteral("Connect on startup"), gbxHeader03);
    chkAutoConnect->setObjectName(QStringLiteral("chkAutoConnect"));
    chkUseWebCaches = new QCheckBox(tr("Ask web caches for hosts"), gbxHeader03);
    chkUseWebCaches->setObjectName(QStringLiteral("chkUseWebCaches"));
    chkUseWebCaches->setToolTip(tr("When Tavrin knows no host to connect to, it asks web caches on the "
                                   "Internet for some; off, only the hosts you add with File > "
                                   "Connect to Host... are tried"));
    chkClearCompleted = new QCheckBox(QStringLiteral("Clear downloads when complete"), gbxHeader03);
    chkClearCompleted->setObjectName(QStringLiteral("chkClearCompleted"));
    // A sunken horizontal line separates the three check boxes from the two number rows beneath
    // them.
    auto* line = new QFrame(gbxHeader03);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Each spin box is built from the low, high and step constants declared in the header, so the
    // arrows and typed numbers share one range.
    updMaxDownloads = new StepSpinBox(MaxDownloadsLow, MaxDownloadsHigh, 1, gbxHeader03);
    updMaxDownloads->setObjectName(QStringLiteral("updMaxDownloads"));
    updDownloadsKb = new StepSpinBox(BandwidthLow, BandwidthHigh, BandwidthStep, gbxHeader03);
    updDownloadsKb->setObjectName(QStringLiteral("updDownloadsKb"));
    updMaxDownloads->setMinimumWidth(90);
    updDownloadsKb->setMinimumWidth(90);
    auto* network = new QGridLayout(gbxHeader03);
    network->addWidget(chkAutoConnect, 0, 0, 1, 3);
    network->addWidget(chkUseWebCaches, 1, 0, 1, 3);
    network->addWidget(chkClearCompleted, 2, 0, 1, 3);
    network->addWidget(line, 3, 0, 1, 3);
    // labelFor puts the label in the box's parent and ties the two together, so the grid cell
    // holds a label bound to its box.
    network->addWidget(labelFor(updMaxDownloads, QStringLiteral("Maximum simultaneous downloads:")), 4, 0);
    network->addWidget(updMaxDownloads, 4, 1);
    network->addWidget(labelFor(updDownloadsKb, QStringLiteral("Available bandwidth for downloads:")), 5, 0);
    network->addWidget(updDownloadsKb, 5, 1);
    // Only the bandwidth row has a unit cell in column 2. The three-column spans above leave room
    // for it.
    network->addWidget(new QLabel(QStringLiteral("KB"), gbxHeader03), 5, 2);
    network->setColumnStretch(0, 1);

    chkDesktopNotifications = new QCheckBox(QStringLiteral("Show desktop notifications"), this);
    chkDesktopNotifications->setObjectName(QStringLiteral("chkDesktopNotifications"));
    chkNowPlayingNotifications =
        new QCheckBox(QStringLiteral("Show the song that starts playing while Tavrin is in the background"), this);
    chkNowPlayingNotifications->setObjectName(QStringLiteral("chkNowPlayingNotifications"));
    // The now-playing box is usable only while desktop notifications are on. toggled fires only
    // when the state changes, so LoadOptions also sets the starting state itself.
    connect(chkDesktopNotifications, &QCheckBox::toggled, chkNowPlayingNotifications, &QWidget::setEnabled);
    chkHideInLibrary = new QCheckBox(QStringLiteral("Hide results already in my library"), this);
    chkHideInLibrary->setObjectName(QStringLiteral("chkHideInLibrary"));

    gbxSharing = new QGroupBox(QStringLiteral("Sharing"), this);
    gbxSharing->setObjectName(QStringLiteral("gbxSharing"));
    chkShareMusicFolder = new QCheckBox(QStringLiteral("Share the files of my music folder"), gbxSharing);
    chkShareMusicFolder->setObjectName(QStringLiteral("chkShareMusicFolder"));
    // The upload limit starts at 0, which the label names as no limit. The upload count starts at
    // MaxUploadsLow.
    updUploadsKb = new StepSpinBox(0, UploadsKbHigh, UploadsKbStep, gbxSharing);
    updUploadsKb->setObjectName(QStringLiteral("updUploadsKb"));
    updMaxUploads = new StepSpinBox(MaxUploadsLow, MaxUploadsHigh, 1, gbxSharing);
    updMaxUploads->setObjectName(QStringLiteral("updMaxUploads"));
    updUploadsKb->setMinimumWidth(90);
    updMaxUploads->setMinimumWidth(90);
    auto* sharing = new QGridLayout(gbxSharing);
    sharing->addWidget(chkShareMusicFolder, 0, 0, 1, 2);
    sharing->addWidget(labelFor(updUploadsKb, QStringLiteral("Upload limit (KB/s, 0 = none):")), 1, 0);
    sharing->addWidget(updUploadsKb, 1, 1);
    sharing->addWidget(labelFor(updMaxUploads, QStringLiteral("Maximum simultaneous uploads:")), 2, 0);
    sharing->addWidget(updMaxUploads, 2, 1);
    sharing->setColumnStretch(0, 1);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbxHeader01);
    layout->addWidget(gbxHeader02);
    layout->addWidget(gbxHeader03);
    layout->addWidget(chkDesktopNotifications);
    layout->addWidget(chkNowPlayingNotifications);
    layout->addWidget(gbxSharing);
    layout->addWidget(chkHideInLibrary);
    // The stretch keeps the OK and Cancel row at the bottom when the dialog is made taller.
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumSize(341, 334);
    // describe refers to every control, so it runs only after all of them are built.
    describe();

    connect(cmdBrowseDirectory, &QPushButton::clicked, this, &TfrmOptions::cmdBrowseDirectoryClick);
    connect(cmdClearSearchHistory, &QPushButton::clicked, this,
            &TfrmOptions::cmdClearSearchHistoryClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmOptions::cmdOKClick);
    // Cancel closes without StoreOptions, so the options object keeps its values.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel* TfrmOptions::labelFor(QWidget* control, const QString& text)
{
    // The label names its box for screen readers.
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    return label;
}

void TfrmOptions::describe()
{
    DescribeControls({
        {txtDownloadsPath, tr("Downloads folder"),
         tr("Where downloads land and the music library is read from; type a full path or choose one")},
        {cmdBrowseDirectory, tr("Choose the downloads folder"), tr("Opens a folder chooser")},
        {chkUseSearchHistory, {}, tr("Earlier searches are remembered and offered in the search boxes")},
        {cmdClearSearchHistory, {}, tr("Forgets the earlier searches at once")},
        {chkAutoConnect, {}, tr("Tavrin connects to the network when it starts")},
        {chkClearCompleted, {}, tr("Finished downloads leave the downloads list by themselves")},
        {updMaxDownloads, {}, tr("How many files are downloaded at once")},
        {updDownloadsKb, {}, tr("The most bandwidth downloads use, in kilobytes a second")},
        {chkDesktopNotifications, {}, tr("Finished downloads and the network's state are told on the desktop")},
        {chkNowPlayingNotifications, {}, tr("The desktop shows each song as it starts, with its cover")},
        {chkShareMusicFolder, {}, tr("Other hosts may find and download the files of your music folder")},
        {updUploadsKb, {}, tr("The most bandwidth uploads use, in kilobytes a second; 0 for no limit")},
        {updMaxUploads, {}, tr("How many hosts may download from you at once")},
        {chkHideInLibrary, {}, tr("Search results you already have are left out of the list")},
        {cmdOK, {}, tr("Keeps the changes")},
        {cmdCancel, {}, tr("Leaves everything as it was")},
    });
}

void TfrmOptions::LoadOptions(TOptions& options)
{
    // Only a pointer is kept: the options object must outlive the dialog, since OK writes into it
    // later.
    m_options = &options;
    txtDownloadsPath->setText(options.DownloadsPath);
    chkIncludeSubfolders->setChecked(options.IncludeSubfolders);
    chkUseSearchHistory->setChecked(options.UseSearchHistory);
    chkAutoConnect->setChecked(options.AutoConnect);
    chkUseWebCaches->setChecked(options.UseWebCaches);
    chkClearCompleted->setChecked(options.ClearCompleted);
    chkDesktopNotifications->setChecked(options.DesktopNotifications);
    chkNowPlayingNotifications->setChecked(options.NowPlayingNotifications);
    // This is needed besides the toggled connection: if the check box already holds the loaded
    // state, setChecked emits nothing.
    chkNowPlayingNotifications->setEnabled(options.DesktopNotifications);
    chkHideInLibrary->setChecked(options.HideInLibrary);
    // A stored value outside the arrows' range shows as the nearest end; a bandwidth between two
    // steps shows as the nearest step, so the arrows move on the steps they promise.
    updMaxDownloads->setValue(updMaxDownloads->Nearest(options.MaxDownloads));
    updDownloadsKb->setValue(updDownloadsKb->Nearest(options.MaxKbpsDownloads));
    chkShareMusicFolder->setChecked(options.ShareMusicFolder);
    updUploadsKb->setValue(updUploadsKb->Nearest(options.MaxKbpsUploads));
    updMaxUploads->setValue(updMaxUploads->Nearest(options.MaxUploads));
}

void TfrmOptions::StoreOptions()
{
    // A number still being typed counts, as if the box had been left first.
    updMaxDownloads->interpretText();
    updDownloadsKb->interpretText();
    updUploadsKb->interpretText();
    updMaxUploads->interpretText();
    // Every field is written without checks of its own. cmdOKClick checks the typed folder before
    // calling this.
    m_options->DownloadsPath = txtDownloadsPath->text();
    m_options->IncludeSubfolders = chkIncludeSubfolders->isChecked();
    m_options->UseSearchHistory = chkUseSearchHistory->isChecked();
    m_options->AutoConnect = chkAutoConnect->isChecked();
    m_options->UseWebCaches = chkUseWebCaches->isChecked();
    m_options->ClearCompleted = chkClearCompleted->isChecked();
    m_options->DesktopNotifications = chkDesktopNotifications->isChecked();
    m_options->NowPlayingNotifications = chkNowPlayingNotifications->isChecked();
    m_options->HideInLibrary = chkHideInLibrary->isChecked();
    m_options->MaxDownloads = updMaxDownloads->value();
    m_options->MaxKbpsDownloads = updDownloadsKb->value();
    m_options->ShareMusicFolder = chkShareMusicFolder->isChecked();
    m_options->MaxKbpsUploads = updUploadsKb->value();
    m_options->MaxUploads = updMaxUploads->value();
}

void TfrmOptions::cmdBrowseDirectoryClick()
{
    // The chooser starts at the folder now in the box.
    const std::optional<QString> chosen =
        Dialogs::instance().chooseFolder(this, QStringLiteral("Downloads Folder"), txtDownloadsPath->text());
    // A cancelled chooser (no value) or an empty choice leaves the box as it was.
    if (!chosen || chosen->isEmpty())
        return;
    // cleanPath drops a trailing slash and "." parts, so "/home/a/Music/" becomes "/home/a/Music".
    const QString folder = QDir::cleanPath(*chosen);
    // The box changes only when the folder exists or was made and can be written to.
    if (makeFolder(folder))
        txtDownloadsPath->setText(folder);
}

bool TfrmOptions::makeFolder(const QString& folder)
{
    Dialogs& dialogs = Dialogs::instance();
    const QFileInfo found(folder);
    // A file at that path is refused outright; no folder can be made there.
    if (found.exists() && !found.isDir()) {
        dialogs.information(this, QStringLiteral("Information"),
                            QStringLiteral("%1\nis a file, not a folder.").arg(folder));
        return false;
    }
    // An existing folder needs no question, only the write check.
    if (found.exists())
        return writable(folder);
    // Answering no leaves the folder unmade and returns false, so the caller keeps the old text.
    if (!dialogs.confirm(
            this, QStringLiteral("Confirm Action"),
            QStringLiteral("The folder\n%1\ndoes not exist. Do you want to create it?").arg(folder)))
        return false;
    // mkpath also makes missing parents. For "/a/b/c" with only "/a" present, it makes both "b"
    // and "c".
    if (!QDir().mkpath(folder)) {
        dialogs.information(this, QStringLiteral("Information"),
                            QStringLiteral("The folder could not be created."));
        return false;
    }
    // A folder just made is still checked, since permissions on it may still forbid writing.
    return writable(folder);
}

bool TfrmOptions::writable(const QString& folder)
{
    // Downloads land here: a folder nothing can be written to is refused now, not at the first
    // download.
    const QString problem = TFileUtils::FolderWriteProblem(folder);
    // An empty problem text means nothing stood in the way of writing.
    if (problem.isEmpty())
        return true;
    Dialogs::instance().information(
        this, tr("Information"),
        tr("Tavrin cannot write to the folder\n%1\n(%2).\nPlease choose a folder you may write to.")
            .arg(folder, problem));
    return false;
}

bool TfrmOptions::checkTypedFolder()
{
    // Surrounding blanks are dropped before any comparison or check.
    QString folder = txtDownloadsPath->text().trimmed();
    // A folder left as it was loaded is kept as it is, made or not.
    if (folder == m_options->DownloadsPath)
        return true;
    // Only "~" and "~/…" are expanded. With a home of "/home/a", "~/Music" becomes "/home/a" +
    // "/Music", which is "/home/a/Music".
    if (folder == QLatin1String("~") || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    // A relative path is refused. Focus goes back to the box so the user can correct it while the
    // dialog stays open.
    if (!QDir::isAbsolutePath(folder)) {
        Dialogs::instance().information(
            this, QStringLiteral("Information"),
            QStringLiteral("Please enter the downloads folder as a full path, such as %1.")
                .arg(QDir::homePath() + QStringLiteral("/Music")));
        txtDownloadsPath->setFocus();
        return false;
    }
    // The path is cleaned before makeFolder, so the folder asked about and the path stored are the
    // same text.
    folder = QDir::cleanPath(folder);
    if (!makeFolder(folder)) {
        txtDownloadsPath->setFocus();
        return false;
    }
    // The box shows the expanded, cleaned path, which StoreOptions then stores.
    txtDownloadsPath->setText(folder);
    return true;
}

void TfrmOptions::deleteHistoryFiles() const
{
    // Each of the three history files under Data is removed. A file that is already gone is passed
    // over, so clearing twice does nothing more.
    for (const char* file : {"/Data/keywords.dat", "/Data/artists.dat", "/Data/albums.dat"})
        QFile::remove(m_appPath + QLatin1String(file));
}

void TfrmOptions::cmdClearSearchHistoryClick()
{
    // This takes effect at once and is not undone by Cancel.
    deleteHistoryFiles();
}

void TfrmOptions::cmdOKClick()
{
    // A folder typed into the box is checked first; the dialog stays open until it is right.
    if (!checkTypedFolder())
        return;
    StoreOptions();
    // Turning the history off also deletes the files already stored.
    if (!m_options->UseSearchHistory)
        deleteHistoryFiles();
    // accept closes the dialog with the Accepted result, after the options have been written.
    accept();
}
