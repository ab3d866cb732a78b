// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The Help menu's pages and the About box. Help opens pages of the product web site, a build
// setting, or without one the README installed with the program.
class HelpPages final : public QObject {
    Q_OBJECT
public:
    static const QString ProductSite;

    explicit HelpPages(QWidget& window);

    // What Help opens for a page of the site: the page's address, or without a site the local
    // README as a file address (empty when there is none).
    static QString Address(const QString& site, const QString& page, const QString& programFolder);
    // The executable's folder, below whose prefix an installed program finds its README.
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }
    void OpenHome();
    void OpenHelp();
    void ShowAbout();

private:
    void open(const QString& page);

    QWidget& m_window;
    QString m_programFolder;
};
