// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bootstraplists.h"

#include "common/fileutils.h"
#include "settings/options.h"
#include "web/liveupdate.h"

// The host comes from a build-time macro, joined to the scheme as adjacent string literals.
const QString BootstrapLists::Site = QStringLiteral("http://" TAVRIN_BOOTSTRAP_HOST);

BootstrapLists::BootstrapLists(QString appPath, TOptions& options, QString productKey)
    : m_appPath(std::move(appPath)), m_options(options), m_productKey(std::move(productKey)),
      m_liveUpdate(std::make_unique<TLiveUpdate>())
{
    // Failures are ignored: a list that does not arrive leaves any earlier file in place.
    m_liveUpdate->OnFailure = [](const QString&) {};
    m_liveUpdate->OnComplete = [this](const QString& name, const QByteArray& body) { Arrived(name, body); };
}

BootstrapLists::~BootstrapLists() = default;

void BootstrapLists::Request()
{
    if (!m_options.UpdateCaches)
        return;
    for (const char* name : {"defaultcache", "defaultultracache", "defaultwebcache"}) {
        // Each name is fetched without its "default" prefix. For example, defaultwebcache comes
        // from Site/caches/webcache.txt.
        const QString list = QString::fromLatin1(name).mid(7); // "cache", "ultracache", "webcache"
        m_liveUpdate->Request(QString::fromLatin1(name),
                              Site + QStringLiteral("/caches/") + list + QStringLiteral(".txt"));
    }
}

bool BootstrapLists::Fetching(const QString& name) const
{
    return m_liveUpdate->running(name);
}

void BootstrapLists::Arrived(const QString& name, const QByteArray& body)
{
    // An empty body is dropped, so an empty reply never overwrites a saved list.
    if (!name.contains(QStringLiteral("cache")) || body.isEmpty())
        return;
    // The options are saved only after the web cache list has been written successfully.
    if (TFileUtils::SaveFileText(m_appPath + QStringLiteral("/Data/") + name + QStringLiteral(".net"),
                                 body) &&
        name == QStringLiteral("defaultwebcache"))
        m_options.Save(m_productKey);
}
