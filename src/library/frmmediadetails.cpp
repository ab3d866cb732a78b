// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/frmmediadetails.h"

#include "common/stringutils.h"
#include "library/mymediadb.h"
#include "media/tracknumber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// NoInsert keeps typed text out of the drop-down, so the lists hold only what the library gave.
QComboBox* editableCombo(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(317);
    return box;
}

} // namespace

// The fixed-size hint together with the SetFixedSize constraint lets the dialog take the size of
// its contents only.
TfrmMediaDetails::TfrmMediaDetails(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(tr("File Details"));
    gbxHeader = new QGroupBox(this);
    gbxHeader->setObjectName(QStringLiteral("gbxHeader"));
    txtTitle = new QLineEdit(gbxHeader);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setMinimumWidth(317);
    cmbArtists = editableCombo(gbxHeader);
    cmbArtists->setObjectName(QStringLiteral("cmbArtists"));
    cmbAlbums = editableCombo(gbxHeader);
    cmbAlbums->setObjectName(QStringLiteral("cmbAlbums"));
    cmbGenres = editableCombo(gbxHeader);
    cmbGenres->setObjectName(QStringLiteral("cmbGenres"));
    txtYear = new QLineEdit(gbxHeader);
    txtYear->setObjectName(QStringLiteral("txtYear"));
    // Four characters hold a year such as "1999".
    txtYear->setMaxLength(4);
    // The number as tags write it: "7", or "7/12" with the album's track count.
    txtTrack = new QLineEdit(gbxHeader);
    txtTrack->setObjectName(QStringLiteral("txtTrack"));
    // Nine characters allow forms such as "123/456".
    txtTrack->setMaxLength(9);
    auto* form = new QFormLayout(gbxHeader);
    form->setVerticalSpacing(8);
    form->addRow(tr("Title"), txtTitle);
    form->addRow(tr("Artist"), cmbArtists);
    form->addRow(tr("Album"), cmbAlbums);
    form->addRow(tr("Genre"), cmbGenres);
    form->addRow(tr("Year"), txtYear);
    form->addRow(tr("Track"), txtTrack);
    // What each field writes, for screen readers.
    const std::pair<QWidget*, QString> descriptions[] = {
        {txtTitle, tr("The song's title, written to its tag")},
        {cmbArtists, tr("The artist; artists of your library drop down")},
        {cmbAlbums, tr("The album; albums of your library drop down")},
        {cmbGenres, tr("The genre")},
        {txtYear, tr("The year, four digits")},
        {txtTrack, tr("The track number, as 7, or 7/12 with the album's number of tracks")}};
    for (const auto& [field, description] : descriptions)
        field->setAccessibleDescription(description);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter in the fields.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->setMinimumSize(75, 25);
    cmdOK->setAccessibleDescription(tr("Writes the details into the file's tag"));
    cmdCancel->setAccessibleDescription(tr("Leaves the file as it was"));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmMediaDetails::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmMediaDetails::cmdCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(gbxHeader);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Values are appended to what the box already holds, and empty values are skipped.
void TfrmMediaDetails::FillList(QComboBox* box, const QStringList& values)
{
    for (const QString& value : values)
        if (!value.isEmpty())
            box->addItem(value);
}

// The library, folder and name are kept for SaveDetails, so this must run first, or SaveDetails
// goes through a null m_db. When the file has no record, the lists are filled but every field
// stays blank.
void TfrmMediaDetails::LoadDetails(TMyMediaDB& db, const QString& folder, const QString& fileName)
{
    m_db = &db;
    m_folder = folder;
    m_fileName = fileName;
    FillList(cmbArtists, db.SelectArtists());
    FillList(cmbAlbums, db.SelectAlbums());
    FillList(cmbGenres, db.SelectGenres());
    const std::vector<MediaRecord> found = db.FindMedia(folder, fileName);
    if (found.empty())
        return;
    const MediaRecord& record = found.front();
    txtTitle->setText(record.fTitle);
    // setEditText fills the text even when the value is not among the list's items.
    cmbArtists->setEditText(record.fArtist);
    cmbAlbums->setEditText(record.fAlbum);
    cmbGenres->setEditText(record.fGenre);
    txtYear->setText(record.fYear);
    // A track of 0 or less shows as an empty box.
    txtTrack->setText(record.fTrack > 0 ? QString::number(record.fTrack) : QString());
}

void TfrmMediaDetails::SaveDetails()
{
    // Control characters are trimmed from every field before writing; the two calls write to the
    // same record.
    m_db->UpdateMediaDetails(m_folder, m_fileName, TStringUtils::TrimControls(txtTitle->text()),
                             TStringUtils::TrimControls(cmbArtists->currentText()), TStringUtils::TrimControls(cmbAlbums->currentText()),
                             TStringUtils::TrimControls(cmbGenres->currentText()), TStringUtils::TrimControls(txtYear->text()));
    // A number that cannot be read is unknown rather than a guess.
    m_db->UpdateMediaTrack(m_folder, m_fileName, TrackNumber::Parse(txtTrack->text()).number);
}

void TfrmMediaDetails::cmdOKClick()
{
    // The record is written before accept, so a caller that sees Accepted reads the new values
    // from the library.
    SaveDetails();
    accept();
}

void TfrmMediaDetails::cmdCancelClick()
{
    reject();
}
