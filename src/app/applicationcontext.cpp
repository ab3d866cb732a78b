// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/applicationcontext.h"

#include "app/instancechannel.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>

const QString ApplicationContext::ProductKey = QStringLiteral("Software\\Tavrin");

ApplicationContext::ApplicationContext(Dialogs& dialogs, ConnectionLimitSetter setConnectionLimit,
                                       QString lockFolder)
    : m_dialogs(dialogs), m_setConnectionLimit(std::move(setConnectionLimit)),
      m_lockFolder(std::move(lockFolder))
{
}

ApplicationContext::~ApplicationContext() = default;

bool ApplicationContext::StartApplication(const QString& appPath, const QStringList& arguments,
                                          const QString& musicFolder)
{
    AppPath = appPath;
    // Data is laid out by the installer; only the picture and lyric folders are re-created.
    for (const char* folder : {"/Covers", "/Lyrics"}) {
        const QString path = AppPath + QLatin1String(folder);
        if (!QDir(path).exists())
            QDir().mkdir(path);
    }
    // The default cover the program carries, for a folder laid out without it; a picture the
    // user put there is kept.
    const QString cover = AppPath + QStringLiteral("/Covers/defaultcover.jpg");
    QFile shipped(QStringLiteral(":/defaultcover.jpg"));
    QFile written(cover);
    if (!QFile::exists(cover) && shipped.open(QIODevice::ReadOnly) && written.open(QIODevice::WriteOnly))
        written.write(shipped.readAll());
    Options = std::make_unique<TOptions>(AppPath, musicFolder);
    Options->Load(ProductKey);

    bool mayRun = true;
    m_lock = std::make_unique<QLockFile>(m_lockFolder + QStringLiteral("/Tavrin.lock"));
    // A lock left by a crashed process is taken over; any failure other than a live holder
    // lets the program start.
    m_lock->setStaleLockTime(0);
    const QString socketPath = m_lockFolder + QStringLiteral("/Tavrin.socket");
    if (!m_lock->tryLock(0) && m_lock->error() == QLockFile::LockFailedError) {
        m_lock.reset();
        if (!InstanceChannel::AskToShow(socketPath, arguments))
            m_dialogs.information(nullptr, QStringLiteral("Information"),
                                  QStringLiteral("Tavrin is already running"));
        mayRun = false;
    } else if (m_lock->isLocked()) {
        m_instances = std::make_unique<InstanceChannel>(socketPath);
        if (!m_instances->Listen())
            m_instances.reset();
    }
    m_setConnectionLimit(150);
    return mayRun;
}

void ApplicationContext::EndApplication()
{
    m_setConnectionLimit(10);
    Options.reset();
}
