// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/options.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Dialogs;
class InstanceChannel;

// The process-wide objects and the steps before and after the window system runs: the program
// folder, the options, the folders below the program folder and the single-instance lock.
class ApplicationContext final {
public:
    using ConnectionLimitSetter = std::function<void(int)>;

    // lockFolder holds "Tavrin.lock"; the lock is held until the process ends. Beside it lies
    // "Tavrin.socket", on which the lock's holder listens for later starts.
    ApplicationContext(Dialogs& dialogs, ConnectionLimitSetter setConnectionLimit,
                       QString lockFolder);
    ~ApplicationContext();

    // Prepares the program; false when another instance is already running. That instance is
    // then asked to show its window, with arguments passed along; only when it cannot be asked
    // is "Tavrin is already running" shown. musicFolder is where a profile without a saved
    // downloads folder keeps its music; empty for "My Music" in appPath.
    bool StartApplication(const QString& appPath, const QStringList& arguments = {},
                          const QString& musicFolder = {});
    // Runs on every way out, also after StartApplication said no.
    void EndApplication();

    // The channel later starts ask through; null unless this instance holds the lock.
    InstanceChannel* Instances() const { return m_instances.get(); }

    QString AppPath;
    std::unique_ptr<TOptions> Options;

    static const QString ProductKey;

private:
    Dialogs& m_dialogs;
    ConnectionLimitSetter m_setConnectionLimit;
    QString m_lockFolder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<InstanceChannel> m_instances;
};
