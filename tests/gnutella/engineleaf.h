// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/dispatch.h"
#include "support/testfolder.h"

#include <QJsonObject>
#include <QString>
#include <memory>

// The engine library as the program loads it, as a leaf for the programs tests run inside
// network namespaces: it never asks the public bootstrap hosts, keeps its partial files in a
// folder of its own and lands downloads in downloadsFolder.
class EngineLeaf final {
public:
    explicit EngineLeaf(const QString& downloadsFolder);

    // Whether the engine library loaded.
    bool loaded() const { return core != nullptr; }
    // Connects to one ultrapeer (a.b.c.d:port) and waits until the connection is up.
    void connectTo(const QString& ultrapeer) const;

    std::shared_ptr<Dispatch> core;
    std::shared_ptr<Dispatch> prefs;
    std::shared_ptr<Dispatch> search;
    std::shared_ptr<Dispatch> download;
    std::shared_ptr<Dispatch> network;

private:
    TestFolder m_partials;
};

// One JSON line on standard output, sent at once: how these programs tell the test.
void PrintJsonLine(const QJsonObject& object);
