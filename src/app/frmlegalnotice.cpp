// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmlegalnotice.h"

#include "settings/options.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows a modal notice that downloading media may be illegal, with a checkbox to stop future
// reminders. The constructor puts three word-wrapped labels in a group box, above a row holding
// the checkbox, a stretch and a default OK button. The helper gives each label an object name, so
// it can be found by name. Only the OK handler writes back, into the options object held by
// reference; closing the dialog any other way leaves the option as it was.
QLabel* wrappedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Word wrap lets a label take more lines inside the fixed width instead of being cut off.
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmLegalNotice::TfrmLegalNotice(QWidget* owner, TOptions& options)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_options(options)
{
    setWindowTitle(QStringLiteral("Legal Notice"));
    gbxHeader = new QGroupBox(this);
    gbxHeader->setObjectName(QStringLiteral("gbxHeader"));
    lblHeader01 =
        wrappedLabel("lblHeader01",
                     QStringLiteral("Downloading media files may be illegal depending on where you are "
                                    "located and on whether the files are protected by copyright."),
                     gbxHeader);
    lblHeader02 =
        wrappedLabel("lblHeader02",
                     QStringLiteral("It is not illegal to download media files that are part of the Public "
                                    "Domain or that otherwise have been made available for promotional "
                                    "purposes and sampling."),
                     gbxHeader);
    lblHeader03 =
        wrappedLabel("lblHeader03",
                     QStringLiteral("If you are not sure whether you can download a particular media file "
                                    "legally or not, please do not download that file."),
                     gbxHeader);
    auto* texts = new QVBoxLayout(gbxHeader);
    texts->addWidget(lblHeader01);
    texts->addWidget(lblHeader02);
    texts->addWidget(lblHeader03);

    chkDontRemind = new QCheckBox(QStringLiteral("Don't remind me in the future"), this);
    chkDontRemind->setObjectName(QStringLiteral("chkDontRemind"));
    chkDontRemind->setAccessibleDescription(tr("This notice is not shown again before a download"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, Enter also runs cmdOKClick and so stores the checkbox choice.
    cmdOK->setDefault(true);
    cmdOK->setAccessibleDescription(tr("Closes this notice"));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmLegalNotice::cmdOKClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkDontRemind);
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbxHeader);
    layout->addLayout(bottom);

    // The notice keeps its width; its height follows the font so that no line is cut.
    setFixedWidth(365);
    setMinimumHeight(161);
    // adjustSize runs after the width is fixed, so the height comes from the wrapped text, with
    // 161 as its floor.
    adjustSize();
}

void TfrmLegalNotice::cmdOKClick()
{
    // A ticked box means no more reminders, so ShowLegalNotice becomes false; an unticked box sets
    // it back to true.
    m_options.ShowLegalNotice = !chkDontRemind->isChecked();
    accept();
}
