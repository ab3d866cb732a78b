// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/mpvplayer.h"

#include "common/localnames.h"

#include <QMetaObject>
#include <clocale>
#include <cstring>
#include <mpv/client.h>
#include <vector>

namespace {
enum : uint64_t { kPosition = 1, kLength = 2, kPause = 3, kIdle = 4 };
}

MpvPlayer::MpvPlayer(const QString& audioOutput, QObject* parent) : AudioPlayer(parent)
{
    // libmpv requires the C locale for numbers.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv)
        return;
    mpv_set_option_string(m_mpv, "vo", "null");
    mpv_set_option_string(m_mpv, "video", "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "config", "no");
    mpv_set_option_string(m_mpv, "volume", "50");
    // The prepared file is read ahead and its sound joined to the current one's.
    mpv_set_option_string(m_mpv, "gapless-audio", "yes");
    mpv_set_option_string(m_mpv, "prefetch-playlist", "yes");
    // Without a sound device the player still runs through its files.
    mpv_set_option_string(m_mpv, "audio-fallback-to-null", "yes");
    if (!audioOutput.isEmpty())
        mpv_set_option_string(m_mpv, "ao", audioOutput.toUtf8().constData());
    if (mpv_initialize(m_mpv) < 0) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_observe_property(m_mpv, kPosition, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kLength, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kIdle, "idle-active", MPV_FORMAT_FLAG);
    // mpv calls this from its own thread; the events are read on ours.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), &MpvPlayer::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer()
{
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

void MpvPlayer::command(std::initializer_list<const char*> words)
{
    if (!m_mpv)
        return;
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    mpv_command_async(m_mpv, 0, args.data());
}

void MpvPlayer::setDriverOption(const char* name, const QByteArray& value)
{
    if (m_mpv)
        mpv_set_property_string(m_mpv, name, value.constData());
}

int64_t MpvPlayer::load(const QString& path, const char* how, double gainDecibels)
{
    const QByteArray local = EncodeFileName(path);
    // The gain is an option of this file alone: it takes effect where its sound begins.
    const QByteArray options =
        gainDecibels == 0 ? QByteArray() : "af=volume=volume=" + QByteArray::number(gainDecibels, 'f', 2) + "dB";
    const char* args[] = {"loadfile", local.constData(), how, options.constData(), nullptr};
    mpv_node result;
    if (mpv_command_ret(m_mpv, args, &result) < 0)
        return 0;
    int64_t entry = 0;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    return entry;
}

void MpvPlayer::open(const QString& path, double gainDecibels)
{
    if (!m_mpv)
        return;
    // Opening starts playing at once.
    int no = 0;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &no);
    m_prepared = 0;
    m_current = load(path, "replace", gainDecibels);
}

void MpvPlayer::prepareNext(const QString& path, double gainDecibels)
{
    if (!m_mpv)
        return;
    // Every entry but the current one goes: the prepared file is always the second.
    const char* clear[] = {"playlist-clear", nullptr};
    mpv_command(m_mpv, clear);
    m_prepared = path.isEmpty() ? 0 : load(path, "append", gainDecibels);
}

void MpvPlayer::play()
{
    if (!m_mpv)
        return;
    int no = 0;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &no);
}

void MpvPlayer::pause()
{
    if (!m_mpv)
        return;
    int yes = 1;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &yes);
}

void MpvPlayer::stop()
{
    m_prepared = 0;
    command({"stop"});
}

void MpvPlayer::seek(double seconds)
{
    const QByteArray target = QByteArray::number(seconds, 'f', 2);
    command({"seek", target.constData(), "absolute"});
}

void MpvPlayer::setVolume(int percent)
{
    if (!m_mpv)
        return;
    double volume = percent;
    mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvPlayer::drainEvents()
{
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_START_FILE) {
            // mpv went on to the prepared file by itself.
            const auto* start = static_cast<mpv_event_start_file*>(event->data);
            if (m_prepared != 0 && start->playlist_entry_id == m_prepared) {
                m_current = m_prepared;
                m_prepared = 0;
                emit advanced();
            }
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            // The end of a file replaced or stopped since is old news.
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id != m_current)
                continue;
            if (end->reason == MPV_END_FILE_REASON_EOF && m_prepared == 0)
                emit ended();
            else if (end->reason == MPV_END_FILE_REASON_ERROR)
                emit failed();
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto* property = static_cast<mpv_event_property*>(event->data);
            const bool known = property->format != MPV_FORMAT_NONE && property->data;
            if (event->reply_userdata == kPosition)
                m_position = known ? *static_cast<double*>(property->data) : 0;
            else if (event->reply_userdata == kLength)
                m_length = known ? *static_cast<double*>(property->data) : 0;
            else if (event->reply_userdata == kPause)
                m_paused = known && *static_cast<int*>(property->data) != 0;
            else if (event->reply_userdata == kIdle)
                m_idle = known && *static_cast<int*>(property->data) != 0;
            emit progress();
        }
    }
}
