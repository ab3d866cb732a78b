// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderchooser.h"

#include <QFileInfo>

FolderChooser::FolderChooser(QWidget* parent, const QString& caption, const QString& start)
    : QFileDialog(parent, caption, start)
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    // The desktop's own chooser would not let a typed new name through.
    setOption(QFileDialog::DontUseNativeDialog);
}

void FolderChooser::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1 && !QFileInfo::exists(chosen.front())) {
        // The standard chooser refuses a folder it cannot find; this one hands it back.
        m_folder = chosen.front();
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !chosen.isEmpty())
        m_folder = selectedFiles().value(0);
}
