// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class EngineControl;
class TOptions;
class TfraMedia;
class TfraSearch;
class QWidget;

// The dialogs that change the options: the legal notice (whose choice is to remind again or
// not) and the Control Panel, whose options are saved and then applied to the engine, the
// music folder and the search lists.
class SettingsDialogs final : public QObject {
    Q_OBJECT
public:
    SettingsDialogs(QWidget& window, QString appPath, TOptions& options, QString productKey,
                    EngineControl& engine, TfraSearch& search, TfraMedia& media);

    void ShowLegalNotice();
    void ShowControlPanel();

private:
    QWidget& m_window;
    QString m_appPath;
    TOptions& m_options;
    QString m_productKey;
    EngineControl& m_engine;
    TfraSearch* fraSearch1;
    TfraMedia* fraMedia1;
};
