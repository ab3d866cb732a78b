// SPDX-License-Identifier: GPL-3.0-or-later
// The Music view's player as an MPRIS2 media player, driven over a private message bus the
// way the desktop's media keys and media controls drive it.

#include "fakehost.h"
#include "library/framedia.h"
#include "musicviewfixture.h"
#include "platform/mprisservice.h"
#include "support/mp3builder.h"
#include "support/privatebus.h"
#include "support/recorderplayer.h"
#include "support/recordingdialogs.h"
#include "support/selectrows.h"
#include "support/testfolder.h"
#include "support/waituntil.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <gtest/gtest.h>

namespace {


// Interface names used in calls, property reads and to filter announcements.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

// Takes the property changes the player announces.
class ChangeRecorder final : public QObject {
    Q_OBJECT
public:
    // Each PropertiesChanged map for the Player interface, in the order received.
    QList<QVariantMap> changes;
    // Each position a Seeked signal reported.
    QList<qlonglong> seeks;

public slots:
    // Changes to other interfaces are dropped; the list of invalidated names is not used.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kPlayer)
            changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }
};

// Joins the gtest fixture with MusicViewFixture, which provides the view, player, host, dialogs
// and app used below.
struct MprisTest : ::testing::Test, MusicViewFixture {
    PrivateBus bus;
    std::unique_ptr<MprisService> service;
    // Counts calls of the callback handed to the service, which Raise reaches.
    int raised = 0;
    // Empty until SetUp connects it, after the bus is known to run.
    std::optional<QDBusConnection> client;

    void SetUp() override
    {
        if (!bus.running())
            GTEST_SKIP() << "no private message bus: " << bus.problem().toStdString();
        // The 125.5 given here comes back as mpris:length 125500000, in microseconds.
        OpenView(125.5);
        service = std::make_unique<MprisService>(view->Session(), [this] { ++raised; });
        // The service has its own connection, apart from the client's, so every call crosses the
        // bus.
        ASSERT_TRUE(service->registerOn(bus.connect(QStringLiteral("tavrin"))));
        client = bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(client->isConnected());
    }

    void TearDown() override
    {
        // The service is destroyed before the view whose Session it was made from.
        service.reset();
        view.reset();
    }

    // One call as a client makes it, answered while the program's events run.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(MprisService::ServiceName,
                                                              MprisService::ObjectPath, interface, method);
        message.setArguments(args);
        // Sent asynchronously with a 5000 ms timeout and waited on with waitUntil; an error fails
        // the expectation but its reply is still returned.
        QDBusPendingCallWatcher watcher(client->asyncCall(message, 5000));
        waitUntil([&] { return watcher.isFinished(); });
        EXPECT_FALSE(watcher.isError())
            << method.toStdString() << ": " << watcher.error().message().toStdString();
        return watcher.reply();
    }

    QVariant property(const QString& interface, const QString& name)
    {
        // Goes through org.freedesktop.DBus.Properties.Get, whose one reply argument is a variant
        // wrapping the value; an empty reply gives a null QVariant.
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.arguments().isEmpty())
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    QString status() { return property(kPlayer, QStringLiteral("PlaybackStatus")).toString(); }

    QVariantMap metadata()
    {
        // Metadata comes still marshalled as a D-Bus dictionary and is cast to a QVariantMap.
        return qdbus_cast<QVariantMap>(property(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>());
    }

    // The full path of the model's row, as the player log names it.
    QString pathOf(int row) { return view->model().at(row).path(); }

    // The view's one-second play timer runs out at once, so no late "play" follows a test's
    // next command.
    void playTimerRunsOut()
    {
        // Calls the timer's slot directly when the timer is running.
        if (timer("tmrPlay")->isActive())
            view->tmrPlayTimer();
    }
};

TEST_F(MprisTest, PlayPauseNextAndMetadataFromAClient)
{
    // An 8×8 cover named after the artist and album of row 0, which metadata gives as artUrl; row
    // 1 has no such file.
    QImage(8, 8, QImage::Format_RGB32).save(app.file(QStringLiteral("Covers/Art - Alb.jpg")), "JPG");
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    // Before anything plays the track id is the NoTrack path.
    EXPECT_EQ(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    SelectRows(list(), {0, 1, 2}); // Alpha, Beta, Gamma
    call(kPlayer, QStringLiteral("Play"));
    EXPECT_TRUE(view->IsPlaying()) << "Play with selected rows is the Play command";
    playTimerRunsOut();
    // Once the timer has run out the player has opened row 0 and been told to play.
    EXPECT_EQ(player->log, (QStringList{"open " + pathOf(0), "play"}));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Stop Playing"));
    EXPECT_EQ(status(), QStringLiteral("Playing"));
    QVariantMap track = metadata();
    EXPECT_EQ(track.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(track.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{"Art"});
    EXPECT_EQ(track.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Alb"));
    // 125.5 seconds in microseconds.
    EXPECT_EQ(track.value(QStringLiteral("mpris:length")).toLongLong(), 125500000);
    EXPECT_EQ(track.value(QStringLiteral("mpris:artUrl")).toString(),
              QUrl::fromLocalFile(app.file(QStringLiteral("Covers/Art - Alb.jpg"))).toString());
    EXPECT_EQ(track.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(pathOf(0)).toString());
    EXPECT_TRUE(property(kPlayer, QStringLiteral("CanGoNext")).toBool());

    // Pause pauses, and PlayPause then plays again.
    call(kPlayer, QStringLiteral("Pause"));
    EXPECT_EQ(player->log.last(), QStringLiteral("pause"));
    EXPECT_EQ(status(), QStringLiteral("Paused"));
    call(kPlayer, QStringLiteral("PlayPause"));
    EXPECT_EQ(player->log.last(), QStringLiteral("play"));
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    call(kPlayer, QStringLiteral("Next"));
    playTimerRunsOut();
    EXPECT_EQ(player->log.mid(player->log.size() - 2), (QStringList{"open " + pathOf(1), "play"}));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin - 2"));
    track = metadata();
    EXPECT_EQ(track.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(track.value(QStringLiteral("mpris:artUrl")).toString(), QString())
        << "no cover file and no default cover";
    call(kPlayer, QStringLiteral("Previous"));
    playTimerRunsOut();
    EXPECT_EQ(player->log.mid(player->log.size() - 2), (QStringList{"open " + pathOf(0), "play"}));
    // From row 0 three Next presses pass rows 1 and 2 and go off the end of the three selected
    // rows.
    for (int press = 0; press < 3; ++press) {
        call(kPlayer, QStringLiteral("Next"));
        playTimerRunsOut();
    }
    EXPECT_FALSE(view->IsPlaying()) << "next after the last file ends the play list";
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    EXPECT_EQ(host.caption, QStringLiteral("Tavrin"));
    EXPECT_FALSE(property(kPlayer, QStringLiteral("CanGoNext")).toBool());
}

TEST_F(MprisTest, StopEndsTheListAsThePlayCommandDoes)
{
    SelectRows(list(), {1});
    // PlayPause while stopped plays the selection as Play does.
    call(kPlayer, QStringLiteral("PlayPause"));
    EXPECT_TRUE(view->IsPlaying());
    playTimerRunsOut();
    call(kPlayer, QStringLiteral("Stop"));
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_EQ(player->log.last(), QStringLiteral("stop"));
    EXPECT_EQ(host.playButton.toolTip(), QStringLiteral("Play Selected Files"));
    EXPECT_EQ(status(), QStringLiteral("Stopped"));

    list()->clearSelection();
    // With nothing selected Play opens the file played last, row 1, without starting it and
    // without any dialog.
    call(kPlayer, QStringLiteral("Play"));
    EXPECT_EQ(player->log.last(), "open " + pathOf(1)) << "nothing selected: the file played last";
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "a media key never opens a message box";
}

TEST_F(MprisTest, ShuffleAndLoopStatusAreTheButtonsOfThePlayerBar)
{
    // Set goes through org.freedesktop.DBus.Properties.Set with the value wrapped in a
    // QDBusVariant.
    const auto set = [this](const QString& name, const QVariant& value) {
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
    };
    EXPECT_EQ(property(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    const struct {
        const char* status;
        RepeatMode repeat;
    } cases[] = {{"Track", RepeatMode::One}, {"Playlist", RepeatMode::All}, {"Sometimes", RepeatMode::All},
                 {"None", RepeatMode::Off}};
    for (const auto& c : cases) {
        set(QStringLiteral("LoopStatus"), QString::fromLatin1(c.status));
        EXPECT_EQ(view->PlayerSettings().repeat, c.repeat) << c.status;
    }
    set(QStringLiteral("Shuffle"), true);
    EXPECT_TRUE(view->PlayerSettings().shuffle);
    EXPECT_TRUE(property(kPlayer, QStringLiteral("Shuffle")).toBool());
}

TEST_F(MprisTest, ChangesAreAnnouncedToListeners)
{
    ChangeRecorder recorder;
    // Subscribes to the service's PropertiesChanged and Seeked signals on the client connection.
    ASSERT_TRUE(client->connect(MprisService::ServiceName, MprisService::ObjectPath,
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &recorder,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(client->connect(MprisService::ServiceName, MprisService::ObjectPath, kPlayer,
                                QStringLiteral("Seeked"), &recorder, SLOT(seeked(qlonglong))));
    call(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")); // the match rules are in place

    SelectRows(list(), {0});
    // Playing from the window, not over the bus, shows that announcements follow the player's
    // state whatever starts it.
    view->ToolCommand(commandNumber(MediaCommand::PlayOrStop)); // the Play command in the window, not over the bus
    playTimerRunsOut();
    waitUntil([&] {
        return std::any_of(recorder.changes.cbegin(), recorder.changes.cend(), [](const QVariantMap& c) {
            return c.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
        });
    });
    QVariantMap all;
    // Merges all announced maps, later values over earlier ones, since status and metadata may
    // come in separate signals.
    for (const QVariantMap& change : std::as_const(recorder.changes))
        all.insert(change);
    EXPECT_EQ(all.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    ASSERT_TRUE(all.contains(QStringLiteral("Metadata")));
    const QVariantMap track =
        qdbus_cast<QVariantMap>(all.value(QStringLiteral("Metadata")).value<QDBusArgument>());
    EXPECT_EQ(track.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Alpha"));
    EXPECT_FALSE(all.contains(QStringLiteral("Position"))) << "the position is asked for, not announced";

    recorder.changes.clear();
    // Pausing the player itself must bring exactly one announcement, holding only the new status.
    player->pause();
    waitUntil([&] { return !recorder.changes.isEmpty(); });
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes.front(),
              (QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}))
        << "only what changed is announced";

    const QVariantMap now = metadata();
    const auto trackId = now.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    // A SetPosition with the current track id moves to 30 s; one with an unknown id is ignored;
    // Seek by -40 s from 30 s stops at 0. The log counts seconds, Seeked microseconds.
    call(kPlayer, QStringLiteral("SetPosition"), {QVariant::fromValue(trackId), qlonglong(30000000)});
    call(kPlayer, QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tavrin/Track/999"))), qlonglong(5000000)});
    call(kPlayer, QStringLiteral("Seek"), {qlonglong(-40000000)});
    waitUntil([&] { return recorder.seeks.size() >= 2; });
    EXPECT_EQ(player->log.mid(player->log.size() - 2), (QStringList{"seek 30", "seek 0"}))
        << "a stale track is not moved; a seek before the start goes to the start";
    EXPECT_EQ(recorder.seeks, (QList<qlonglong>{30000000, 0}));
    // The position read afterwards is the start.
    EXPECT_EQ(property(kPlayer, QStringLiteral("Position")).toLongLong(), 0);
}

TEST_F(MprisTest, RootInterfaceNamesTheProgramAndRaisesItsWindow)
{
    EXPECT_EQ(property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Tavrin"));
    EXPECT_EQ(property(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("tavrin"));
    EXPECT_TRUE(property(kRoot, QStringLiteral("CanRaise")).toBool());
    EXPECT_FALSE(property(kRoot, QStringLiteral("CanQuit")).toBool());
    call(kRoot, QStringLiteral("Raise"));
    EXPECT_EQ(raised, 1);

    // A second player on the same bus keeps the first one's name free.
    MprisService second(view->Session(), {});
    ASSERT_TRUE(second.registerOn(bus.connect(QStringLiteral("second"))));
    // With the plain name taken, the second service adds ".instance" and this process's id.
    EXPECT_EQ(second.serviceName(),
              MprisService::ServiceName +
                  QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
}

TEST_F(MprisTest, MediaKeyFromDbusSend)
{
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        GTEST_SKIP() << "dbus-send is not installed (package dbus-bin)";
    SelectRows(list(), {2});
    // What a desktop's play/pause key sends.
    const auto press = [&] {
        QProcess send;
        // With --print-reply dbus-send waits for the answer, so exit code 0 means the call
        // returned without error.
        send.start(dbusSend, {QStringLiteral("--bus=") + bus.address(), QStringLiteral("--print-reply"),
                              QStringLiteral("--dest=") + MprisService::ServiceName, MprisService::ObjectPath,
                              kPlayer + QStringLiteral(".PlayPause")});
        waitUntil([&] { return send.state() == QProcess::NotRunning; });
        EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
    };
    // The first press, while stopped, opens the selected row 2; the second, after the timer has
    // run out, pauses it.
    press();
    EXPECT_EQ(player->log.value(0), "open " + pathOf(2));
    playTimerRunsOut();
    press();
    EXPECT_EQ(player->log.last(), QStringLiteral("pause"));
    EXPECT_EQ(status(), QStringLiteral("Paused"));
}

} // namespace

#include "test_mpris.moc"
