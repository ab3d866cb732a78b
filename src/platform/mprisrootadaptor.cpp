// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mprisrootadaptor.h"

MprisRootAdaptor::MprisRootAdaptor(QObject* parent, std::function<void()> raise)
    : QDBusAbstractAdaptor(parent), m_raise(std::move(raise))
{
}

QString MprisRootAdaptor::Identity() const
{
    return QStringLiteral("Tavrin");
}

QString MprisRootAdaptor::DesktopEntry() const
{
    // The installed desktop entry is tavrin.desktop.
    return QStringLiteral("tavrin");
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg")};
}

void MprisRootAdaptor::Raise()
{
    if (m_raise)
        m_raise();
}
