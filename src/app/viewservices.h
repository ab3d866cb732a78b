// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/downloadshost.h"
#include "platform/searchhost.h"

#include <QString>
#include <functional>

class StatusPanels;
class TGnucDNA;
class TfraDownloads;
class TfraMedia;
class ToolButtonBar;
class QWidget;

// What the window offers its views: each engine operation the Search and Downloads views ask
// for, passed through one at a time, the two that combine several (a result's download listed
// at once, a download's preview in the Music view's player), and the window's program folder,
// status panels, caption and play button.
class ViewServices final : public SearchHost, public DownloadsHost {
public:
    ViewServices(QString appPath, TGnucDNA& engine, QWidget& window, StatusPanels& panels,
                 ToolButtonBar& buttons, std::function<void()> showLegalNotice);

    // The views are made with this object, and handed to it once they exist.
    void SetViews(TfraDownloads& downloads, TfraMedia& media);

    // Adds an engine download to the Downloads view, with its name, size and bytes so far.
    void ListDownload(int32_t downloadId);
    // Lists the engine's downloads at its start: every download was paused for the exit; those
    // the user had paused stay paused, the others are restarted.
    void ListEngineDownloads();
    void PauseAllDownloads();

    int32_t SearchStart(const QString& query) override;
    int32_t SearchBrowse(const QString& address) override;
    void SearchEnd(int32_t searchId) override;
    void SearchStop(int32_t searchId) override;
    void SearchContinue(int32_t searchId) override;
    void StartDownload(int32_t searchId, int32_t resultId) override;
    int32_t StartDownloadInto(int32_t searchId, int32_t resultId, const QString& folder) override;
    void ShowLegalNoticeDialog() override;
    void SetRequeries(bool requeries) override;
    // Tells the started engine whether the node requeries.
    void PutRequeries();
    void DownloadResume(int32_t downloadId) override;
    void DownloadPause(int32_t downloadId) override;
    void DownloadRemove(int32_t downloadId) override;
    void DownloadFindMoreHosts(int32_t downloadId) override;
    void PreviewDownload(int32_t downloadId) override;
    QString DownloadSha1Urn(int32_t downloadId) override;

    QString AppPath() const override { return m_appPath; }
    void SetStatusText(int panel, const QString& text) override;
    void SetCaption(const QString& caption) override;
    QAbstractButton* PlayButton() override;

private:
    QString m_appPath;
    TGnucDNA& m_engine;
    QWidget& m_window;
    StatusPanels& m_panels;
    ToolButtonBar& m_buttons;
    std::function<void()> m_showLegalNotice;
    bool m_requeries = false;
    TfraDownloads* fraDownloads1 = nullptr;
    TfraMedia* fraMedia1 = nullptr;
};
