// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications of finished downloads and of the network's state, sent over a private
// message bus to a notification server the test plays itself.

#include "app/desktopintegration.h"
#include "automation/enginecontract.h"
#include "library/framedia.h"
#include "platform/mediasession.h"
#include "search/frasearch.h"
#include "settings/frmoptions.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"
#include "support/mp3builder.h"
#include "support/privatebus.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QVariantMap>

namespace {

// A notification server that writes down what it is asked to show.
class RecordingNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application, icon, summary, body;
        QVariantMap hints;
    };
    QList<Shown> shown;

public slots:
    // Records the request and answers with its 1-based position in shown as the notification id,
    // so ids stay distinct until shown is cleared. The unnamed replace id, actions and timeout are
    // ignored.
    uint Notify(const QString& application, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int)
    {
        shown.append({application, icon, summary, body, hints});
        return uint(shown.size());
    }
    // Advertises only the "body" capability.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// Each test builds its own DesktopIntegration through integrate, after choosing whether serve has
// put a server on the bus. WithNoServerAndNoTrayIconTheWindowShowsTheNotice relies on that order.
struct NotificationTest : MainWindowFixture {
    PrivateBus bus;
    RecordingNotificationServer server;
    std::unique_ptr<DesktopIntegration> desktop;
    TestFolder cache;

    void SetUp() override
    {
        // The whole test is skipped when the private bus could not be started, because every case
        // talks over it.
        if (!bus.running())
            GTEST_SKIP() << "no private message bus: " << bus.problem().toStdString();
        // Pictures taken from songs' tags are kept in the user's cache folder.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        // Runs only after XDG_CACHE_HOME points at the test's own folder, so covers written from
        // tags land under cache.path(), which ASongStartingInTheBackgroundIsShownWithItsCover
        // checks.
        MainWindowFixture::SetUp();
        startEngine();
    }

    void TearDown() override
    {
        // Releases the integration first, while the window and options it was built from still
        // exist, then restores the environment.
        desktop.reset();
        qunsetenv("XDG_CACHE_HOME");
    }

    // Puts the recorder on its own connection under the standard notification object path and
    // service name. An ASSERT failure here returns only from this helper, so the calling test goes
    // on and fails later on its expectations.
    void serve()
    {
        QDBusConnection connection = bus.connect(QStringLiteral("server"));
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // The connection handed in is the peer the integration sends from. Tests pass a separate
    // "tavrin" connection, so client and server are distinct peers on the bus.
    void integrate(const QDBusConnection& connection)
    {
        desktop = std::make_unique<DesktopIntegration>(*window, *options, connection);
    }

    // Seeds the fake engine's replies for this id before raising the update, so they are in place
    // when the update is handled. Keys are a method name plus "(id)": id 4 gives "Download#2(4)"
    // answering Complete and "Download#4(4)" answering the name shown in the body.
    void completeDownload(int id, const char* name)
    {
        const QString key = QStringLiteral("(%1)").arg(id);
        engine.replies[QStringLiteral("Download#2") + key] = int32_t(DownloadState::Complete);
        engine.replies[QStringLiteral("Download#4") + key] = QString::fromLatin1(name);
        engine.replies[QStringLiteral("Download#6") + key] = int32_t(1000);
        engine.Download->raise(DownloadEvent::OnUpdate, {id});
    }

    // Sets the count the engine reports, then raises a network change. Notices follow the change
    // between no nodes and some nodes, so 2 followed by 5 yields one "Connected".
    void reportNodes(int nodes)
    {
        engine.nodes = nodes;
        engine.Network->raise(NetworkEvent::OnChange, {1});
    }

    // Flattens each recorded call to "summary: body", the form every expectation below is written
    // in.
    QStringList summaries() const
    {
        QStringList texts;
        for (const auto& shown : server.shown)
            texts << shown.summary + QStringLiteral(": ") + shown.body;
        return texts;
    }
};

// The sequence connect, 2 nodes, 5 nodes, a download, then 0 nodes must give exactly three notices
// in that order.
TEST_F(NotificationTest, DownloadsAndTheNetworkStateReachTheServer)
{
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    window->mnuFileConnectClick();
    reportNodes(2);
    reportNodes(5); // still connected: nothing new
    completeDownload(4, "Artist - Song.mp3");
    reportNodes(0);
    const QStringList expected{
        "Connected: Tavrin is connected to the Gnutella network.",
        "Download Complete: Artist - Song.mp3",
        "Connection Lost: Tavrin lost its connection to the Gnutella network.",
    };
    // Waits for at least three calls. A fourth that arrives in time also makes the comparison
    // fail.
    waitUntil([&] { return server.shown.size() >= expected.size(); });
    EXPECT_EQ(summaries(), expected);
    // Guards front() below, since an empty list would be undefined to read.
    ASSERT_FALSE(server.shown.isEmpty());
    // Only the first call's sender fields are checked: the application name "Tavrin" and the
    // "desktop-entry" hint "tavrin".
    EXPECT_EQ(server.shown.front().application, QStringLiteral("Tavrin"));
    EXPECT_EQ(server.shown.front().hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("tavrin"));
}

// A disconnect the user asked for may drop the nodes to 0 without a "Connection Lost", while the
// reconnect still announces itself.
TEST_F(NotificationTest, ADisconnectTheUserAskedForIsNoLoss)
{
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    window->mnuFileConnectClick();
    reportNodes(3);
    window->mnuFileConnectClick(); // Disconnect
    ASSERT_TRUE(window->Disconnecting());
    // Nodes fall to 0 while Disconnecting() is true, which is the case that must stay silent.
    reportNodes(0);
    engine.connected = false;
    // The engine reports itself disconnected and the disconnect timer's handler is called
    // directly, so the window finishes disconnecting before the next connect click.
    window->tmrDisconnectTimer();
    window->mnuFileConnectClick(); // Connect again
    reportNodes(1);
    // Exactly two "Connected" entries are expected, so a "Connection Lost" sent anywhere in
    // between fails the comparison.
    waitUntil([&] { return server.shown.size() >= 2; });
    EXPECT_EQ(summaries(), (QStringList{"Connected: Tavrin is connected to the Gnutella network.",
                                        "Connected: Tavrin is connected to the Gnutella network."}));
}

TEST_F(NotificationTest, AConnectThatReachesNoNodeInTimeIsReported)
{
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    window->mnuFileConnectClick();
    // A connect click starts tmrConnect. Calling its handler directly on the next line triggers
    // the timeout without waiting for it.
    ASSERT_TRUE(desktop->notices().tmrConnect.isActive());
    desktop->notices().tmrConnectTimer();
    reportNodes(1);
    waitUntil([&] { return server.shown.size() >= 2; });
    EXPECT_EQ(
        summaries(),
        (QStringList{"Not Connected: Tavrin could not connect to the Gnutella network yet; it keeps trying.",
                     "Connected: Tavrin is connected to the Gnutella network."}));
    // The first node that arrives stops the connect timer, so no late "Not Connected" follows.
    EXPECT_FALSE(desktop->notices().tmrConnect.isActive());
}

TEST_F(NotificationTest, WithNoServerAndNoTrayIconTheWindowShowsTheNotice)
{
    // Nobody serves notifications on the bus, and the offscreen desktop has no tray.
    integrate(bus.connect(QStringLiteral("tavrin")));
    // The window notice is only the path tested when no tray icon is shown. The assertion makes a
    // desktop with a tray fail loudly instead of testing the wrong path.
    ASSERT_FALSE(window->TrayIconShown());
    const auto* notice = childNamed<QFrame>(window.get(), QStringLiteral("windowNotice"));
    const auto* text = childNamed<QLabel>(notice, QStringLiteral("lblNotice"));
    window->mnuFileConnectClick();
    // The connect click alone does not show the notice; only the timeout does.
    EXPECT_FALSE(notice->isVisibleTo(window.get()));
    desktop->notices().tmrConnectTimer();
    waitUntil([&] { return notice->isVisibleTo(window.get()); });
    ASSERT_TRUE(notice->isVisibleTo(window.get()));
    EXPECT_EQ(text->text(),
              QStringLiteral("Not Connected: Tavrin could not connect to the Gnutella network yet; it keeps "
                             "trying."));
    // The next notice takes its place.
    reportNodes(1);
    // The same frame and label are reused, so the text is replaced rather than a second notice
    // being added.
    waitUntil([&] { return text->text().startsWith(QStringLiteral("Connected")); });
    EXPECT_EQ(text->text(), QStringLiteral("Connected: Tavrin is connected to the Gnutella network."));
}

TEST_F(NotificationTest, TheControlPanelCheckBoxTurnsThemOff)
{
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    // Runs when the control panel opens modally. It checks that the box starts ticked, unticks it,
    // and confirms with OK, which must write the choice back into options.
    dialogs.modalScripts.push_back([](QDialog& dialog) {
        auto& options = static_cast<TfrmOptions&>(dialog);
        EXPECT_TRUE(childNamed<QCheckBox>(&options, QStringLiteral("chkDesktopNotifications"))->isChecked());
        childNamed<QCheckBox>(&options, QStringLiteral("chkDesktopNotifications"))->setChecked(false);
        childNamed<QPushButton>(&options, QStringLiteral("cmdOK"))->click();
    });
    window->ShowControlPanel();
    EXPECT_FALSE(options->DesktopNotifications);
    // With notifications off, neither this download nor the connect below may reach the server.
    completeDownload(4, "quiet.mp3");
    window->mnuFileConnectClick();
    reportNodes(2);
    // Messages keep their order on the bus: any sent while off would arrive before this one.
    options->DesktopNotifications = true;
    completeDownload(5, "loud.mp3");
    waitUntil([&] { return !server.shown.isEmpty(); });
    // Because the bus keeps the order, a single "loud.mp3" entry shows that nothing was sent while
    // notifications were off.
    EXPECT_EQ(summaries(), QStringList{"Download Complete: loud.mp3"});
}

TEST_F(NotificationTest, AWishlistFindReachesTheDesktopOrElseTheWindow)
{
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    const auto* notice = childNamed<QFrame>(window.get(), QStringLiteral("windowNotice"));
    const auto* text = childNamed<QLabel>(notice, QStringLiteral("lblNotice"));
    // WishFound carries the summary and the body separately. They reach the server as one
    // "summary: body" entry.
    emit window->searchView().WishFound(QStringLiteral("Keep Searching: found"), QStringLiteral("Band - Song.mp3"));
    waitUntil([&] { return !server.shown.isEmpty(); });
    EXPECT_EQ(summaries(), QStringList{"Keep Searching: found: Band - Song.mp3"});
    EXPECT_FALSE(notice->isVisibleTo(window.get()));
    // With desktop notifications off, a find is still not missed: the window shows it.
    options->DesktopNotifications = false;
    emit window->searchView().WishFound(QStringLiteral("Keep Searching: found"), QStringLiteral("Other.mp3"));
    // No wait is needed: the window shows the notice at once when desktop notifications are off.
    ASSERT_TRUE(notice->isVisibleTo(window.get()));
    EXPECT_EQ(text->text(), QStringLiteral("Keep Searching: found: Other.mp3"));
    // The server still holds only the first find.
    EXPECT_EQ(server.shown.size(), 1);
}

// Encodes a 24×24 dark cyan picture as JPEG in memory. Its exact bytes are what the kept cover
// file must equal.
QByteArray jpeg()
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

TEST_F(NotificationTest, ASongStartingInTheBackgroundIsShownWithItsCover)
{
    const QByteArray cover = jpeg();
    TestFolder music;
    // The APIC frame's 14-byte header is built with an explicit length because it contains NUL
    // bytes, and the picture bytes follow it unchanged.
    music.write(QStringLiteral("song.mp3"),
                mp3::id3v2(3, {{"TIT2", mp3::latin1Text("Tune")},
                               {"TPE1", mp3::latin1Text("Art")},
                               {"TALB", mp3::latin1Text("Alb")},
                               {"APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + cover}}) +
                    mp3::stream({}, 16000));
    window->mediaView().SetMusicFolder(music.path());
    serve();
    integrate(bus.connect(QStringLiteral("tavrin")));
    // activeWindow drives both the window's visibility and its activation, nowPlaying sets the
    // option, and shown is whether the song notice is expected.
    struct Case {
        const char* what;
        bool activeWindow;
        bool nowPlaying;
        bool shown;
    };
    const Case cases[] = {
        {"the window in the background", false, true, true},
        {"the window in front", true, true, false},
        {"turned off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the counts start at zero, which also restarts Notify's ids from 1.
        server.shown.clear();
        window->setVisible(c.activeWindow);
        QApplication::setActiveWindow(c.activeWindow ? window.get() : nullptr);
        // Lets the visibility and activation changes be processed before the assertion reads
        // isActiveWindow.
        QCoreApplication::processEvents();
        ASSERT_EQ(window->isActiveWindow(), c.activeWindow);
        options->NowPlayingNotifications = c.nowPlaying;
        QSignalSpy ready(&window->mediaView().Session(), &MediaSession::trackReady);
        window->mediaView().PlayFile(music.file(QStringLiteral("song.mp3")));
        // The notice can only follow trackReady, so the download marker is sent after it.
        // Otherwise a late song notice could arrive after the marker.
        waitUntil([&] { return ready.count() == 1; });
        ASSERT_EQ(ready.count(), 1);
        // Messages keep their order on the bus: a song shown would arrive before this one.
        completeDownload(7, "marker.mp3");
        waitUntil(
            [&] { return !server.shown.isEmpty() && server.shown.last().summary == "Download Complete"; });
        // Two calls, the song and the marker, when the song is shown; otherwise only the marker.
        ASSERT_EQ(server.shown.size(), c.shown ? 2 : 1) << summaries().join(QLatin1Char('\n')).toStdString();
        if (!c.shown)
            continue;
        // The song's notice is first because it was sent before the marker.
        const auto& shown = server.shown.front();
        EXPECT_EQ(shown.summary, QStringLiteral("Tune"));
        EXPECT_EQ(shown.body, QStringLiteral("Art - Alb"));
        const QUrl picture(shown.hints.value(QStringLiteral("image-path")).toString());
        ASSERT_TRUE(picture.isLocalFile());
        // The cover is written under the cache folder set in SetUp, in "tavrin/covers/", and
        // handed over as a file URL.
        EXPECT_TRUE(picture.toLocalFile().startsWith(cache.path() + QStringLiteral("/tavrin/covers/")));
        QFile kept(picture.toLocalFile());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Byte equality shows the picture is stored as the tag holds it, not decoded and
        // re-encoded.
        EXPECT_EQ(kept.readAll(), cover) << "the picture as the tag holds it";
    }
}

} // namespace

#include "test_notifications.moc"
