// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/searchsession.h"

#include "platform/searchhost.h"

SearchSession::SearchSession(SearchHost& host) : m_host(host) {}

void SearchSession::start(const QString& query)
{
    m_id = m_host.SearchStart(query);
    m_running = true;
    m_query = query;
}

void SearchSession::browse(const QString& address)
{
    m_id = m_host.SearchBrowse(address);
    m_running = true;
    m_query.clear();
}

void SearchSession::stop()
{
    if (m_id >= 0)
        m_host.SearchStop(m_id);
    m_running = false;
}

void SearchSession::end()
{
    if (m_id < 0)
        return;
    m_host.SearchEnd(m_id);
    m_id = -1;
}

void SearchSession::more()
{
    if (m_id < 0)
        return;
    m_host.SearchStop(m_id);
    m_host.SearchContinue(m_id);
}
