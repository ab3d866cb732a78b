// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class TfraDownloads;
class TfraMedia;
class QWidget;

// Keys without a menu item: Ctrl+F to search, Space to play or pause and Enter to play the
// selection in the Music view, Delete on the selection of the Music and Downloads lists.
class ShortcutKeys final : public QObject {
    Q_OBJECT
public:
    ShortcutKeys(QWidget& window, TfraMedia* fraMedia1, TfraDownloads* fraDownloads1,
                 const std::function<void()>& find);

private:
    void add(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
             const std::function<void()>& run);
};
