// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scriptedengine.h"

#include "automation/enginecontract.h"

#include <map>

ScriptedObject::ScriptedObject(QString objectName, ScriptedEngine& engine, const char* eventsIid)
    : name(std::move(objectName)), m_engine(engine)
{
    if (eventsIid) {
        m_points = std::make_unique<ConnectionPointContainer>();
        m_point = &m_points->add(QUuid(QLatin1String(eventsIid)));
    }
}

HResult ScriptedObject::invoke(int32_t dispId, int flags, const DispParams& params,
                               Variant* result)
{
    return m_engine.handle(*this, dispId, flags, params, result);
}

HResult ScriptedObject::raise(int32_t dispId, std::initializer_list<Variant> args)
{
    return raise(dispId, DispParams::positional(args));
}

HResult ScriptedObject::raise(int32_t dispId, const DispParams& params)
{
    return m_point ? m_point->fire(dispId, params) : HResult::noInterface();
}

int ScriptedObject::adviseCount() const
{
    return m_point ? m_point->adviseCount() : 0;
}

ScriptedEngine::ScriptedEngine()
    : Core(std::make_shared<ScriptedObject>(QStringLiteral("Core"), *this)),
      Prefs(std::make_shared<ScriptedObject>(QStringLiteral("Prefs"), *this)),
      Network(std::make_shared<ScriptedObject>(QStringLiteral("Network"), *this, NetworkEvent::Iid)),
      Cache(std::make_shared<ScriptedObject>(QStringLiteral("Cache"), *this)),
      Search(std::make_shared<ScriptedObject>(QStringLiteral("Search"), *this, SearchEvent::Iid)),
      Download(std::make_shared<ScriptedObject>(QStringLiteral("Download"), *this, DownloadEvent::Iid)),
      Held(std::make_shared<ScriptedObject>(QStringLiteral("Held"), *this))
{
}

EngineFactory ScriptedEngine::factory()
{
    return [this]() -> std::shared_ptr<Dispatch> { return missing ? nullptr : Core; };
}

QStringList ScriptedEngine::callsStartingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& call : calls)
        if (call.startsWith(prefix))
            found << call;
    return found;
}

HResult ScriptedEngine::handle(ScriptedObject& object, int32_t dispId, int flags,
                               const DispParams& params, Variant* result)
{
    const QString member = QStringLiteral("%1#%2").arg(object.name).arg(dispId);
    QStringList args;
    for (auto arg = params.args.rbegin(); arg != params.args.rend(); ++arg)
        args << arg->describe();
    const bool put = flags & DispatchPropertyPut;
    const QString call = put ? member + QLatin1Char('=') + args.value(0)
                             : (args.isEmpty() ? member
                                               : member + QLatin1Char('(') +
                                                     args.join(QLatin1Char(',')) + QLatin1Char(')'));
    calls << call;
    if (failing.contains(call) || failing.contains(member))
        return HResult::failure(QStringLiteral("scripted failure of %1").arg(call));
    if (put)
        return HResult::ok();

    Variant value;
    if (answer && answer(call, value)) {
    } else if (replies.contains(call)) {
        value = replies.value(call);
    } else if (replies.contains(member)) {
        value = replies.value(member);
    } else if (&object == Core.get()) {
        value = coreAnswer(dispId);
    } else if (&object == Network.get() && dispId == NetworkMember::ConnectedNodes) {
        value = nodes;
    } else if (&object == Download.get() && dispId == DownloadMember::Ids) {
        value = QList<int32_t>();
    }
    if (result)
        *result = value;
    return HResult::ok();
}

Variant ScriptedEngine::coreAnswer(int32_t dispId)
{
    if (dispId == CoreMember::Version)
        return version;
    if (dispId == CoreMember::Connected)
        return connected;
    if (dispId == CoreMember::Connect) {
        connected = true;
        return {};
    }
    // The sub-objects by the member that gives them; the held ones are all one object.
    const std::map<int32_t, std::shared_ptr<ScriptedObject>> objects = {
        {CoreMember::PrefsObject, Prefs},
        {CoreMember::NetworkObject, Network},
        {CoreMember::CacheObject, Cache},
        {CoreMember::SearchObject, Search},
        {CoreMember::DownloadObject, Download},
        {CoreMember::Held7, Held},
        {CoreMember::Held12, Held},
        {CoreMember::Held21, Held},
        {CoreMember::Held23, Held}};
    const auto found = objects.find(dispId);
    return found == objects.end() ? Variant() : Variant(std::shared_ptr<Dispatch>(found->second));
}
