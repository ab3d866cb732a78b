// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settingsdialogs.h"

#include "app/enginecontrol.h"
#include "app/frmlegalnotice.h"
#include "library/framedia.h"
#include "platform/dialogs.h"
#include "search/frasearch.h"
#include "settings/frmoptions.h"
#include "settings/options.h"

SettingsDialogs::SettingsDialogs(QWidget& window, QString appPath, TOptions& options, QString productKey,
                                 EngineControl& engine, TfraSearch& search, TfraMedia& media)
    : QObject(&window), m_window(window), m_appPath(std::move(appPath)), m_options(options),
      m_productKey(std::move(productKey)), m_engine(engine), fraSearch1(&search), fraMedia1(&media)
{
}

void SettingsDialogs::ShowLegalNotice()
{
    TfrmLegalNotice dialog(&m_window, m_options);
    m_options.ShowLegalNotice = true;
    Dialogs::instance().runModal(dialog);
    m_options.Save(m_productKey);
}

void SettingsDialogs::ShowControlPanel()
{
    // The dialog may delete the history files and the lists are read back from them after it,
    // so this session's searches are written first.
    fraSearch1->SaveHistory();
    TfrmOptions dialog(&m_window, m_appPath);
    dialog.LoadOptions(m_options);
    if (Dialogs::instance().runModal(dialog) == QDialog::Accepted) {
        m_options.Save(m_productKey);
        if (m_engine.Ready())
            m_engine.PushPreferences();
        fraMedia1->SetMusicFolder(m_options.DownloadsPath, m_options.IncludeSubfolders);
        fraSearch1->ApplyHideInLibrary();
    }
    fraSearch1->ReloadHistory();
}
