// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicstatus.h"

#include "platform/viewhost.h"

#include <QTimer>

namespace {

// The index of the Music view's panel in the host's status bar.
constexpr int kMusicPanel = 3;
// How long a notice stays in the status panel.
constexpr int kNoticeMilliseconds = 5000;

} // namespace

MusicStatus::MusicStatus(ViewHost& host, std::function<int()> fileCount, QObject* parent)
    : QObject(parent), m_host(host), m_fileCount(std::move(fileCount)), tmrNotice(new QTimer(this))
{
    tmrNotice->setObjectName(QStringLiteral("tmrNotice"));
    tmrNotice->setInterval(kNoticeMilliseconds);
    // Single-shot: each ShowNotice restarts the countdown, so the count returns five seconds after
    // the latest notice.
    tmrNotice->setSingleShot(true);
    connect(tmrNotice, &QTimer::timeout, this, &MusicStatus::ShowCount);
}

void MusicStatus::ShowCount()
{
    // The count is asked for at each call, so it shows the list as it is now.
    m_host.SetStatusText(kMusicPanel, tr(" Music Files: %1").arg(m_fileCount()));
}

void MusicStatus::ShowProgress(int filesRead)
{
    m_host.SetStatusText(kMusicPanel, tr(" Reading music files: %1").arg(filesRead));
}

void MusicStatus::ShowNotice(const QString& text)
{
    m_host.SetStatusText(kMusicPanel, text);
    tmrNotice->start();
}
