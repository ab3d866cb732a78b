// SPDX-License-Identifier: GPL-3.0-or-later
#include "engineleaf.h"

#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "support/waituntil.h"

#include <QJsonDocument>
#include <cstdio>

EngineLeaf::EngineLeaf(const QString& downloadsFolder)
    : core(LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))())
{
    if (!core)
        return;
    prefs = core->call(CoreMember::PrefsObject).toObject();
    search = core->call(CoreMember::SearchObject).toObject();
    download = core->call(CoreMember::DownloadObject).toObject();
    network = core->call(CoreMember::NetworkObject).toObject();
    prefs->put(PrefsMember::Bootstrap, false);
    prefs->put(PrefsMember::DownloadsPath, downloadsFolder);
    prefs->put(PrefsMember::PartialsPath, m_partials.path());
}

void EngineLeaf::connectTo(const QString& ultrapeer) const
{
    core->call(CoreMember::ConnectTo, {ultrapeer});
    waitUntil([&] { return network->call(NetworkMember::ConnectedNodes).toInt() == 1; }, 10000);
}

void PrintJsonLine(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
