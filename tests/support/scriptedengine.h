// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/connectionpoint.h"
#include "automation/dispatch.h"
#include "engine/engineloader.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class ScriptedEngine;

// One object of the scripted engine: records each call and answers from the engine's script.
class ScriptedObject final : public Dispatch {
public:
    ScriptedObject(QString name, ScriptedEngine& engine, const char* eventsIid = nullptr);

    HResult invoke(int32_t dispId, int flags, const DispParams& params, Variant* result) override;
    ConnectionPointContainer* connectionPoints() override { return m_points.get(); }

    // Raises an event on this object's connection point, arguments in natural order.
    HResult raise(int32_t dispId, std::initializer_list<Variant> args);
    HResult raise(int32_t dispId, const DispParams& params);
    int adviseCount() const;

    const QString name;

private:
    ScriptedEngine& m_engine;
    std::unique_ptr<ConnectionPointContainer> m_points;
    ConnectionPoint* m_point = nullptr;
};

// A stand-in for the network engine that keeps the same contract: it records every call as
// text, object and DispID ("Core#18", "Prefs#29=4", "Download#18(3)", "Search#1(\"query\")"),
// answers from a script, and raises events when a test asks. Like the real engine it raises
// nothing of its own after a download's ForgetCompleted, Resume, Pause or Remove: the real one
// reports a download again only when bytes arrive after a resume (or, at once, one that
// completed while paused), which a test raises itself.
class ScriptedEngine final {
public:
    ScriptedEngine();

    EngineFactory factory();
    std::shared_ptr<ScriptedObject> Core, Prefs, Network, Cache, Search, Download, Held;

    QStringList calls;
    // Answers by call text with arguments ("Download#4(3)") or without ("Download#1").
    QMap<QString, Variant> replies;
    // Calls (text with or without arguments) that fail.
    QSet<QString> failing;
    // A custom answer; returns true when it answered.
    std::function<bool(const QString& call, Variant& result)> answer;

    QString version = QStringLiteral("1.0.2.6");
    bool connected = false; // CoreMember::Connected; Connect sets it, Disconnect leaves it to the test
    int32_t nodes = 0;      // NetworkMember::ConnectedNodes
    bool missing = false;   // the factory gives nothing

    // The calls made so far that start with prefix, in order.
    QStringList callsStartingWith(const QString& prefix) const;

    HResult handle(ScriptedObject& object, int32_t dispId, int flags, const DispParams& params,
                   Variant* result);

private:
    // What the root object answers when the script does not say.
    Variant coreAnswer(int32_t dispId);
};
