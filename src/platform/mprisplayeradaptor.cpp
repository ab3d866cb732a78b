// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mprisplayeradaptor.h"

#include "common/localnames.h"

#include <QUrl>
#include <algorithm>
#include <utility>

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, MediaSession& session)
    : QDBusAbstractAdaptor(parent), m_session(session)
{
    connect(&m_session, &MediaSession::seeked, this, [this](qint64 position) { emit Seeked(position); });
}

QString MprisPlayerAdaptor::PlaybackStatus() const
{
    switch (m_session.status()) {
    case MediaSession::Status::Playing:
        return QStringLiteral("Playing");
    case MediaSession::Status::Paused:
        return QStringLiteral("Paused");
    case MediaSession::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QDBusObjectPath MprisPlayerAdaptor::TrackId(const MediaTrack& track)
{
    if (track.number == 0)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(QStringLiteral("/org/tavrin/Track/%1").arg(track.number));
}

QVariantMap MprisPlayerAdaptor::Metadata() const
{
    const MediaTrack track = m_session.track();
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(track)));
    if (track.number == 0)
        return metadata;
    // A name that is not UTF-8 is told by its bytes, percent-encoded, where a QUrl would read them
    // as other characters.
    metadata.insert(QStringLiteral("xesam:url"),
                    HasStrayBytes(track.path)
                        ? QString::fromLatin1("file://" + EncodeFileName(track.path).toPercentEncoding("/"))
                        : QUrl::fromLocalFile(track.path).toString());
    if (!track.title.isEmpty())
        metadata.insert(QStringLiteral("xesam:title"), track.title);
    if (!track.artist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{track.artist});
    if (!track.album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), track.album);
    if (track.lengthMicroseconds > 0)
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthMicroseconds));
    if (!track.coverFile.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(track.coverFile).toString());
    return metadata;
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    if (!m_session.canSeek())
        return;
    const qint64 target = m_session.positionMicroseconds() + offset;
    const qint64 length = m_session.track().lengthMicroseconds;
    // Beyond the end is the next track; before the start is the start.
    if (length > 0 && target > length)
        m_session.next();
    else
        m_session.seekTo(std::max<qint64>(target, 0));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    const MediaTrack track = m_session.track();
    // A request meant for a track that has since changed is stale.
    if (!m_session.canSeek() || trackId != TrackId(track) || position < 0 ||
        (track.lengthMicroseconds > 0 && position > track.lengthMicroseconds))
        return;
    m_session.seekTo(position);
}

namespace {

const std::pair<MediaSession::Loop, QLatin1String> kLoopNames[] = {
    {MediaSession::Loop::None, QLatin1String("None")},
    {MediaSession::Loop::Track, QLatin1String("Track")},
    {MediaSession::Loop::Playlist, QLatin1String("Playlist")}};

} // namespace

QString MprisPlayerAdaptor::LoopStatus() const
{
    for (const auto& [loop, name] : kLoopNames) {
        if (loop == m_session.loop())
            return name;
    }
    return QStringLiteral("None");
}

void MprisPlayerAdaptor::SetLoopStatus(const QString& status)
{
    for (const auto& [loop, name] : kLoopNames) {
        if (status == name)
            m_session.setLoop(loop);
    }
}
