// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/magnetintake.h"

#include "platform/dialogs.h"

MagnetIntake::MagnetIntake(Dialogs& dialogs, QWidget* window, Start start, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_window(window), m_start(std::move(start))
{
    for (QTimer* timer : {&m_quiet, &m_longest})
        timer->setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    m_longest.setInterval(LongestMs);
    connect(&m_quiet, &QTimer::timeout, this, &MagnetIntake::closeBatch);
    connect(&m_longest, &QTimer::timeout, this, &MagnetIntake::closeBatch);
    m_starter.setInterval(0);
    connect(&m_starter, &QTimer::timeout, this, &MagnetIntake::startSome);
}

void MagnetIntake::Take(const QStringList& arguments)
{
    if (m_stopped)
        return;
    const qsizetype before = m_batch.size();
    for (const QString& argument : arguments)
        if (const std::optional<MagnetLink> magnet = MagnetLink::parse(argument);
            magnet && m_batch.size() < MostPerBatch)
            m_batch << *magnet;
    if (m_batch.size() == before)
        return;
    // While the user is being asked, the links gather for the next question.
    if (m_asking)
        return;
    m_quiet.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void MagnetIntake::closeBatch()
{
    m_quiet.stop();
    m_longest.stop();
    if (m_asking || m_stopped || m_batch.isEmpty())
        return;
    QList<MagnetLink> batch = std::exchange(m_batch, {});
    if (batch.size() > AskAbove) {
        m_asking = true;
        const bool wanted =
            m_dialogs.confirm(m_window, QStringLiteral("Tavrin"),
                              QStringLiteral("Add %1 downloads from magnet links?").arg(batch.size()));
        m_asking = false;
        // The program may have been asked to end while the question was open.
        if (m_stopped)
            return;
        if (wanted)
            m_toStart << batch;
        // Links that came meanwhile are the next batch.
        if (!m_batch.isEmpty())
            m_quiet.start();
    } else {
        m_toStart << batch;
    }
    if (!m_toStart.isEmpty())
        m_starter.start();
}

void MagnetIntake::startSome()
{
    for (int i = 0; i < StartsPerTurn && !m_toStart.isEmpty(); ++i)
        m_start(m_toStart.takeFirst());
    if (m_toStart.isEmpty())
        m_starter.stop();
}

void MagnetIntake::Stop()
{
    m_stopped = true;
    m_quiet.stop();
    m_longest.stop();
    m_starter.stop();
    m_batch.clear();
    m_toStart.clear();
}
