// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QTimer;
class ViewHost;

// The Music view's panel of the status bar: the number of music files, a scan's progress, or
// for a while a notice.
class MusicStatus final : public QObject {
    Q_OBJECT
public:
    // fileCount tells how many files the list holds.
    MusicStatus(ViewHost& host, std::function<int()> fileCount, QObject* parent);

    void ShowCount();
    void ShowProgress(int filesRead);
    // The notice gives way to the count again after a few seconds.
    void ShowNotice(const QString& text);

private:
    ViewHost& m_host;
    std::function<int()> m_fileCount;
    QTimer* tmrNotice;
};
