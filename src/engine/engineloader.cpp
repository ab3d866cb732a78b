// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engineloader.h"

#include <QLibrary>

EngineFactory LibraryEngineFactory(const QString& path)
{
    return [path]() -> std::shared_ptr<Dispatch> {
        // The QLibrary is a local, but destroying it does not unload the library. The factory and
        // its objects stay valid after the return.
        QLibrary library(path);
        if (!library.load())
            return nullptr;
        const auto create =
            reinterpret_cast<EngineFactoryFunction>(library.resolve(kEngineFactorySymbol));
        if (!create)
            return nullptr;
        std::shared_ptr<Dispatch> core;
        // If create writes nothing, core stays null, and the caller sees the same null as for a
        // failed load.
        create(&core);
        return core;
    };
}
