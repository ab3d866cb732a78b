// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>

// A folder chooser that also takes the name of a folder that does not exist yet, typed into its
// name box; whether to create it is for the caller to ask. Existing folders are chosen as in
// any folder chooser.
class FolderChooser final : public QFileDialog {
    Q_OBJECT
public:
    FolderChooser(QWidget* parent, const QString& caption, const QString& start);

    // The chosen folder, after the dialog was accepted.
    QString Folder() const { return m_folder; }

protected:
    void accept() override;

private:
    QString m_folder;
};
