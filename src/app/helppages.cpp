// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helppages.h"

#include "platform/dialogs.h"
#include "platform/localreadme.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWidget>

// With an empty site, Address falls back to the local README for every page.
const QString HelpPages::ProductSite = QStringLiteral(TAVRIN_PRODUCT_SITE);

// The window is the parent, so these pages are destroyed with it. The program folder is the
// executable's folder until SetProgramFolder changes it.
HelpPages::HelpPages(QWidget& window)
    : QObject(&window), m_window(window), m_programFolder(QCoreApplication::applicationDirPath())
{
}

QString HelpPages::Address(const QString& site, const QString& page, const QString& programFolder)
{
    // Trailing slashes are stripped because every page starts with one. For example, a site ending
    // in "//" plus "/index.htm" gives a single slash between them.
    if (!site.isEmpty()) {
        QString root = site;
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        return root + page;
    }
    // When LocalReadme finds nothing, the empty result is passed on. open then reports the missing
    // README.
    const QString readme = LocalReadme(programFolder);
    return readme.isEmpty() ? QString() : QUrl::fromLocalFile(readme).toString();
}

void HelpPages::open(const QString& page)
{
    // Without a site, the page argument plays no part, so Home and Help open the same README.
    const QString address = Address(ProductSite, page, m_programFolder);
    // Without a way to open it the user is told, rather than left with a menu that does nothing.
    if (address.isEmpty())
        Dialogs::instance().information(&m_window, tr("Information"),
                                        tr("The help file README.md was not found."));
    else if (!ShellOpen(address))
        Dialogs::instance().information(
            &m_window, tr("Information"),
            tr("No program was found to open\n%1").arg(QUrl(address).toDisplayString(QUrl::PreferLocalFile)));
}

void HelpPages::OpenHome()
{
    open(QStringLiteral("/index.htm"));
}

void HelpPages::OpenHelp()
{
    open(QStringLiteral("/tavrin/help.htm"));
}

void HelpPages::ShowAbout()
{
    // The licence and where to read more make the box wide enough for its caption, too.
    QString text = tr("Version %1").arg(QStringLiteral(TAVRIN_VERSION)) + QStringLiteral("\n\n") +
                   tr("Tavrin is free software: you may share and change it under the terms of the GNU "
                      "General Public License, version 3 or later.");
    // The "Read more" line is added only when Address finds somewhere to read.
    const QString more = Address(ProductSite, QStringLiteral("/index.htm"), m_programFolder);
    if (!more.isEmpty())
        text += QStringLiteral("\n\n") + tr("Read more in %1").arg(QUrl(more).toDisplayString(QUrl::PreferLocalFile));
    Dialogs::instance().information(&m_window, tr("About Tavrin"), text);
}
