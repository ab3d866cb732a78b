// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/applicationcontext.h"
#include "app/commandline.h"
#include "app/connectionlimit.h"
#include "app/desktopintegration.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/installlayout.h"
#include "app/instancechannel.h"
#include "app/sessionendwatcher.h"
#include "app/tavrinapplication.h"
#include "engine/engineloader.h"
#include "library/mpvplayer.h"
#include "platform/dialogs.h"
#include "platform/focusframestyle.h"

#include <QStandardPaths>
#include <memory>

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = CommandLine::AnswerWithoutWindow(argc, argv))
        return *answered;
    TavrinApplication application(argc, argv);
    // The keyboard's focus shows clearly in light and dark themes.
    QApplication::setStyle(new FocusFrameStyle);
    // The window hides to the tray instead of closing; the program ends when it really closes.
    application.setQuitOnLastWindowClosed(false);

    QString lockFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockFolder.isEmpty())
        lockFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    ApplicationContext context(Dialogs::instance(), SetHalfOpenConnectionLimit, lockFolder);

    // The main window outlives the shutdown steps: its destruction comes last.
    std::unique_ptr<TfrmMain> mainWindow;
    const InstallLayout layout =
        InstallLayout::Prepare(QCoreApplication::applicationDirPath(), QStringLiteral(TAVRIN_ENGINE_FOLDER));
    if (context.StartApplication(layout.AppPath, QCoreApplication::arguments().mid(1), layout.MusicFolder)) {
        QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
        // Logout, shutdown and termination signals take the same way out as File > Exit.
        bool sessionEnded = false;
        SessionEndWatcher sessionEnd;
        sessionEnd.WatchSessionManager();
        QObject::connect(&sessionEnd, &SessionEndWatcher::EndRequested, &application, [&] {
            sessionEnded = true;
            if (mainWindow)
                mainWindow->EndSession();
            else
                QCoreApplication::exit(0); // ends the splash; no window is made
        });
        {
            TfrmSplash splash;
            splash.Start();
            splash.exec();
        }
        if (!sessionEnded) {
            mainWindow = std::make_unique<TfrmMain>(
                context.AppPath, *context.Options, ApplicationContext::ProductKey,
                LibraryEngineFactory(layout.EngineLibrary), std::make_unique<MpvPlayer>());
            QApplication::setWindowIcon(mainWindow->windowIcon());
            QObject::connect(mainWindow.get(), &TfrmMain::Closed, &application,
                             &QApplication::quit, Qt::QueuedConnection);
            // A later start brings this window to the front instead of running twice.
            if (InstanceChannel* instances = context.Instances())
                mainWindow->TakeLaterStarts(*instances);
            mainWindow->show();
            mainWindow->OpenMagnetLinks(QCoreApplication::arguments().mid(1));
            // Gone before the options and the main window are.
            DesktopIntegration desktop(*mainWindow, *context.Options, QDBusConnection::sessionBus());
            application.exec();
        }
    }
    context.EndApplication();
    mainWindow.reset();
    return 0;
}
