// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mediasession.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

// The MPRIS2 player interface over a media session: the transport commands, the track's
// metadata, the position and what the player can do now.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
public:
    MprisPlayerAdaptor(QObject* parent, MediaSession& session);

    QString PlaybackStatus() const;
    // The player has one speed.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    qlonglong Position() const { return m_session.positionMicroseconds(); }
    bool CanGoNext() const { return m_session.canGoNext(); }
    bool CanGoPrevious() const { return m_session.canGoPrevious(); }
    bool CanSeek() const { return m_session.canSeek(); }
    bool CanControl() const { return true; }
    bool Shuffle() const { return m_session.shuffle(); }
    void SetShuffle(bool on) { m_session.setShuffle(on); }
    // "None", "Track" or "Playlist"; another text changes nothing.
    QString LoopStatus() const;
    void SetLoopStatus(const QString& status);

    // The object path that names a track in Metadata and SetPosition.
    static QDBusObjectPath TrackId(const MediaTrack& track);

public slots:
    void Next() { m_session.next(); }
    void Previous() { m_session.previous(); }
    void Pause() { m_session.pause(); }
    void PlayPause() { m_session.playPause(); }
    void Stop() { m_session.stop(); }
    void Play() { m_session.play(); }
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    // Only library files play; addresses are not opened.
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong position);

private:
    MediaSession& m_session;
};
