// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/audioplayer.h"
#include "platform/viewhost.h"

#include <QAbstractButton>
#include <QString>

// What the Music view needs around it in a benchmark: a player that plays nothing and a host
// that shows nothing, so the scan and the list are what is measured.
class SilentPlayer final : public AudioPlayer {
public:
    void open(const QString&, double) override {}
    void prepareNext(const QString&, double) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    bool isPaused() const override { return true; }
    bool isStopped() const override { return true; }
    double position() const override { return 0; }
    double length() const override { return 0; }
    void seek(double) override {}
    void setVolume(int) override {}
};

class BenchHost final : public ViewHost {
public:
    explicit BenchHost(QString appPath) : m_appPath(std::move(appPath)) {}
    QString AppPath() const override { return m_appPath; }
    void SetStatusText(int, const QString&) override {}
    void SetCaption(const QString&) override {}
    QAbstractButton* PlayButton() override { return nullptr; }

private:
    QString m_appPath;
};
