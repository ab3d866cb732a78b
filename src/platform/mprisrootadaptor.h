// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <functional>

// The MPRIS2 root interface: who the player is, and raising its window.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // raise brings the program's window to the front.
    MprisRootAdaptor(QObject* parent, std::function<void()> raise);

    // Ending the program takes its exit steps (pausing downloads, disconnecting), which a media
    // control should not start; so Quit is not offered.
    bool CanQuit() const { return false; }
    bool CanRaise() const { return bool(m_raise); }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit() {}

private:
    std::function<void()> m_raise;
};
