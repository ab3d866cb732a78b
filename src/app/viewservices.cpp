// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/viewservices.h"

#include "app/statuspanels.h"
#include "app/toolbuttonbar.h"
#include "common/mediatypes.h"
#include "downloads/fradownloads.h"
#include "engine/gnucdna.h"
#include "library/framedia.h"

#include <QDir>
#include <QWidget>

// Only stores its arguments; the view pointers stay null here, so any call that reaches them
// (listing, preview) needs SetViews first.
ViewServices::ViewServices(QString appPath, TGnucDNA& engine, QWidget& window, StatusPanels& panels,
                           ToolButtonBar& buttons, std::function<void()> showLegalNotice)
    : m_appPath(std::move(appPath)), m_engine(engine), m_window(window), m_panels(panels), m_buttons(buttons),
      m_showLegalNotice(std::move(showLegalNotice))
{
}

void ViewServices::SetViews(TfraDownloads& downloads, TfraMedia& media)
{
    fraDownloads1 = &downloads;
    fraMedia1 = &media;
}

void ViewServices::ListDownload(int32_t downloadId)
{
    const DownloadInfo download = m_engine.ReadDownload(downloadId);
    fraDownloads1->AddDownload(downloadId, download.fileName, download.size, download.received);
}

void ViewServices::ListEngineDownloads()
{
    // Sent before the listing and outside the try: if this call fails, AutomationError leaves the
    // method and no rows are listed.
    m_engine.Download->call(DownloadMember::ForgetCompleted);
    // Read once, before any row is added; an id found in it is kept paused, and every other id is
    // resumed.
    const QSet<int32_t> paused = fraDownloads1->PausedLastTime();
    try {
        const QList<int32_t> ids = m_engine.ReadDownloadIds();
        for (int32_t id : ids) {
            ListDownload(id);
            if (paused.contains(id))
                fraDownloads1->KeepPaused(id);
            else
                DownloadResume(id);
        }
    } catch (const AutomationError&) {
        // The listing ends quietly; the rows added so far stay.
    }
}

void ViewServices::PauseAllDownloads()
{
    try {
        const QList<int32_t> ids = m_engine.ReadDownloadIds();
        // Pauses in the order the engine lists the ids; a failure at one id stops the loop, so the
        // downloads after it are not paused.
        for (int32_t id : ids)
            DownloadPause(id);
    } catch (const AutomationError&) {
        // An engine error ends the pausing quietly.
    }
}

int32_t ViewServices::SearchStart(const QString& query)
{
    // Answers the engine's new SearchID; a failed call throws AutomationError to the view that
    // asked, as every call in this class does.
    return m_engine.Search->call(SearchMember::Start, {query}).toInt();
}

int32_t ViewServices::SearchBrowse(const QString& address)
{
    return m_engine.Search->call(SearchMember::Browse, {address}).toInt();
}

void ViewServices::SearchEnd(int32_t searchId)
{
    m_engine.Search->call(SearchMember::End, {searchId});
}

void ViewServices::SearchStop(int32_t searchId)
{
    m_engine.Search->call(SearchMember::Stop, {searchId});
}

void ViewServices::SearchContinue(int32_t searchId)
{
    m_engine.Search->call(SearchMember::Continue, {searchId});
}

void ViewServices::StartDownload(int32_t searchId, int32_t resultId)
{
    // The DownloadID the engine answers is put straight into ListDownload, so the row appears in
    // the Downloads view right away.
    ListDownload(m_engine.Search->call(SearchMember::Download, {searchId, resultId}).toInt());
}

int32_t ViewServices::StartDownloadInto(int32_t searchId, int32_t resultId, const QString& folder)
{
    // As StartDownload, but the id is also returned; folder lies under the downloads folder, for
    // example "Artist/Album".
    const int32_t downloadId =
        m_engine.Search->call(SearchMember::DownloadInto, {searchId, resultId, folder}).toInt();
    ListDownload(downloadId);
    return downloadId;
}

void ViewServices::ShowLegalNoticeDialog()
{
    m_showLegalNotice();
}

void ViewServices::SetRequeries(bool requeries)
{
    m_requeries = requeries;
    // Before the engine is ready the value is only kept in m_requeries, for PutRequeries to send
    // once it has started.
    if (m_engine.ready())
        PutRequeries();
}

void ViewServices::PutRequeries()
{
    // A property put; a refused put throws AutomationError.
    m_engine.Prefs->put(PrefsMember::Requeries, m_requeries);
}

void ViewServices::DownloadResume(int32_t downloadId)
{
    m_engine.Download->call(DownloadMember::Resume, {downloadId});
}

void ViewServices::DownloadPause(int32_t downloadId)
{
    m_engine.Download->call(DownloadMember::Pause, {downloadId});
}

void ViewServices::DownloadRemove(int32_t downloadId)
{
    m_engine.Download->call(DownloadMember::Remove, {downloadId});
}

void ViewServices::DownloadFindMoreHosts(int32_t downloadId)
{
    m_engine.Download->call(DownloadMember::FindMoreHosts, {downloadId});
}

void ViewServices::PreviewDownload(int32_t downloadId)
{
    // The engine forgets a download once it is complete: its file is then the song it landed as.
    const QString landed = fraDownloads1->LandedName(downloadId);
    // A download that landed as "song.mp3" plays from the Music view's folder joined with
    // "song.mp3"; one with no landed name plays its partial file, as the engine reports it.
    const QString path = landed.isEmpty() ? m_engine.ReadPartialPath(downloadId)
                                          : QDir(fraMedia1->MusicFolder()).filePath(landed);
    // Only a file whose type is Audio goes to the player; any other preview does nothing.
    if (MediaTypeOf(path) == QStringLiteral("Audio"))
        fraMedia1->PlayFile(path);
}

QString ViewServices::DownloadSha1Urn(int32_t downloadId)
{
    try {
        return m_engine.ReadDownloadSha1Urn(downloadId);
    } catch (const AutomationError&) {
        return {}; // completed and forgotten by the engine
    }
}

void ViewServices::SetStatusText(int panel, const QString& text)
{
    m_panels.SetText(panel, text);
}

void ViewServices::SetCaption(const QString& caption)
{
    m_window.setWindowTitle(caption);
}

QAbstractButton* ViewServices::PlayButton()
{
    // The bar hands out a reference, so the pointer returned is never null.
    return &m_buttons.PlayButton();
}
