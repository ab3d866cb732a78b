// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class TGnucDNA;
class TGnucDNAIDownloadEvent;
class TGnucDNAINetworkEvent;
class TGnucDNAISearchEvent;
class TfraDownloads;
class TfraMedia;
class TfraSearch;

// The engine's event sinks, and what each search and download event tells the views: a result
// and its hosts to the Search view, a download's progress, queue place, failure or completion
// to the Downloads view, a completed file to the Music view. Each event is first raised as a
// signal, which the window's handler of that event answers by calling the route here.
class EngineEvents final : public QObject {
    Q_OBJECT
public:
    EngineEvents(TGnucDNA& engine, TfraSearch& search, TfraDownloads& downloads, TfraMedia& media,
                 QObject* parent);

    // Once the engine exists.
    void ConnectSinks();

    void RouteResult(int32_t searchId, int32_t resultId);
    void RouteResultUpdate(int32_t searchId, int32_t resultId);
    void RouteSearchPaused();
    void RouteDownloadUpdate(int32_t downloadId);

signals:
    void NetworkChanged(int32_t nodeId);
    void SearchResult(int32_t searchId, int32_t resultId);
    void SearchUpdate(int32_t searchId, int32_t resultId);
    void SearchPaused(int32_t searchId);
    void DownloadUpdate(int32_t downloadId);
    void DownloadCompleted(const QString& fileName);

private:
    TGnucDNA& m_engine;
    TfraSearch* fraSearch1;
    TfraDownloads* fraDownloads1;
    TfraMedia* fraMedia1;
    TGnucDNAINetworkEvent* m_networkSink;
    TGnucDNAISearchEvent* m_searchSink;
    TGnucDNAIDownloadEvent* m_downloadSink;
};
