// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/connectionpoint.h"
#include "automation/enginecontract.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

namespace {

const QUuid searchEvents(SearchEvent::Iid);

TEST(ConnectionPoint, EveryAdvisedSinkHearsEachEventUntilItUnadvises)
{
    ConnectionPoint point(searchEvents);
    EXPECT_EQ(point.iid(), searchEvents);
    EXPECT_TRUE(point.fire(SearchEvent::OnResult, {5, 9}).succeeded()) << "nobody listening";

    RecordingSink first, second, third;
    uint32_t cookies[3] = {};
    EXPECT_TRUE(point.advise(&first, &cookies[0]).succeeded());
    EXPECT_TRUE(point.advise(&second, &cookies[1]).succeeded());
    EXPECT_TRUE(point.advise(&third, &cookies[2]).succeeded());
    EXPECT_EQ(point.adviseCount(), 3);
    EXPECT_NE(cookies[0], cookies[1]);
    EXPECT_NE(cookies[1], cookies[2]);
    EXPECT_NE(cookies[0], cookies[2]);

    EXPECT_TRUE(point.fire(SearchEvent::OnResult, {5, 9}).succeeded());
    for (RecordingSink* sink : {&first, &second, &third}) {
        ASSERT_EQ(sink->calls.size(), 1u);
        EXPECT_EQ(sink->calls[0].dispId, SearchEvent::OnResult);
        EXPECT_EQ(sink->calls[0].flags, DispatchMethod);
        EXPECT_EQ(sink->calls[0].params.args, (std::vector<Variant>{9, 5})) << "last first";
        EXPECT_FALSE(sink->calls[0].wantsResult);
    }

    EXPECT_TRUE(point.unadvise(cookies[1]).succeeded());
    EXPECT_EQ(point.adviseCount(), 2);
    DispParams named;
    named.args = {Variant(9), Variant(5)};
    named.namedDispIds = {1, 0};
    EXPECT_TRUE(point.fire(SearchEvent::OnPaused, named).succeeded());
    EXPECT_EQ(second.calls.size(), 1u);
    for (RecordingSink* sink : {&first, &third}) {
        ASSERT_EQ(sink->calls.size(), 2u);
        EXPECT_EQ(sink->calls[1].dispId, SearchEvent::OnPaused);
        EXPECT_EQ(sink->calls[1].params.args, named.args) << "named arguments pass as they are";
        EXPECT_EQ(sink->calls[1].params.namedDispIds, named.namedDispIds);
    }

    // A cookie is good once: the sink advised again gets a new one, never an old one back.
    uint32_t again = 0;
    EXPECT_TRUE(point.advise(&second, &again).succeeded());
    for (const uint32_t cookie : cookies)
        EXPECT_NE(again, cookie);
}

TEST(ConnectionPoint, RefusesAdvisesItCannotKeep)
{
    ConnectionPoint point(searchEvents);
    RecordingSink sink;
    uint32_t cookie = 0;
    const HResult noSink = point.advise(nullptr, &cookie);
    EXPECT_EQ(noSink.code, HResult::DISP_E_EXCEPTION);
    EXPECT_EQ(noSink.text(), QStringLiteral("No sink to advise"));
    EXPECT_TRUE(point.advise(&sink, nullptr).failed());
    EXPECT_EQ(point.adviseCount(), 0);

    ASSERT_TRUE(point.advise(&sink, &cookie).succeeded());
    ASSERT_TRUE(point.unadvise(cookie).succeeded());
    for (const uint32_t unknown : {cookie, cookie + 1, 0u}) {
        const HResult outcome = point.unadvise(unknown);
        EXPECT_EQ(outcome.code, HResult::DISP_E_EXCEPTION);
        EXPECT_EQ(outcome.text(), QStringLiteral("No advise with cookie %1").arg(unknown));
    }
    EXPECT_EQ(point.adviseCount(), 0);
}

// A sink's failure does not keep the event from the others; the first failure is the answer.
TEST(ConnectionPoint, EventReachesEverySinkAndAnswersTheFirstFailure)
{
    ConnectionPoint point(searchEvents);
    RecordingSink sinks[4];
    sinks[1].answer = HResult::failure(QStringLiteral("handler broke"));
    sinks[2].answer = HResult::memberNotFound();
    sinks[3].answer = HResult{1, {}};
    for (RecordingSink& sink : sinks) {
        uint32_t cookie = 0;
        ASSERT_TRUE(point.advise(&sink, &cookie).succeeded());
    }
    const HResult outcome = point.fire(SearchEvent::OnUpdate, {3});
    EXPECT_EQ(outcome.code, HResult::DISP_E_EXCEPTION);
    EXPECT_EQ(outcome.message, QStringLiteral("handler broke"));
    for (const RecordingSink& sink : sinks)
        EXPECT_EQ(sink.calls.size(), 1u);
}

// While an event is delivered a sink may unadvise itself or another sink, or advise a new one:
// a sink that is no longer advised hears nothing more (its owner may be gone), and one advised
// meanwhile hears the events that follow.
TEST(ConnectionPoint, AdvisesChangedDuringDeliveryTakeEffectAtOnce)
{
    ConnectionPoint point(searchEvents);
    RecordingSink leaving, closing, closed, late;
    auto gone = std::make_unique<RecordingSink>();
    uint32_t leavingCookie = 0, closingCookie = 0, closedCookie = 0, goneCookie = 0, lateCookie = 0;
    ASSERT_TRUE(point.advise(&leaving, &leavingCookie).succeeded());
    ASSERT_TRUE(point.advise(&closing, &closingCookie).succeeded());
    ASSERT_TRUE(point.advise(&closed, &closedCookie).succeeded());
    ASSERT_TRUE(point.advise(gone.get(), &goneCookie).succeeded());

    leaving.during = [&] { EXPECT_TRUE(point.unadvise(leavingCookie).succeeded()); };
    closing.during = [&] {
        if (closing.calls.size() > 1)
            return;
        EXPECT_TRUE(point.unadvise(closedCookie).succeeded());
        // As a sink's owner does when it is destroyed: it unadvises, then is gone.
        EXPECT_TRUE(point.unadvise(goneCookie).succeeded());
        gone.reset();
        EXPECT_TRUE(point.advise(&late, &lateCookie).succeeded());
    };
    EXPECT_TRUE(point.fire(SearchEvent::OnProgress, {1, 50}).succeeded());
    EXPECT_EQ(leaving.calls.size(), 1u);
    EXPECT_EQ(closing.calls.size(), 1u);
    EXPECT_EQ(closed.calls.size(), 0u) << "unadvised before its turn";
    EXPECT_EQ(late.calls.size(), 0u) << "advised after the event began";
    EXPECT_EQ(point.adviseCount(), 2);

    EXPECT_TRUE(point.fire(SearchEvent::OnProgress, {1, 60}).succeeded());
    EXPECT_EQ(leaving.calls.size(), 1u);
    EXPECT_EQ(closing.calls.size(), 2u);
    EXPECT_EQ(closed.calls.size(), 0u);
    EXPECT_EQ(late.calls.size(), 1u);
}

TEST(ConnectionPointContainer, FindsThePointsItWasGivenOnly)
{
    const QUuid networkEvents(NetworkEvent::Iid);
    const QUuid downloadEvents(DownloadEvent::Iid);
    ConnectionPointContainer container;
    ConnectionPoint& search = container.add(searchEvents);
    RecordingSink sink;
    uint32_t cookie = 0;
    ASSERT_TRUE(search.advise(&sink, &cookie).succeeded());
    EXPECT_EQ(&container.add(searchEvents), &search) << "adding again keeps the point and its advises";
    EXPECT_EQ(search.adviseCount(), 1);
    ConnectionPoint& network = container.add(networkEvents);
    EXPECT_NE(&network, &search);

    ConnectionPoint* found = nullptr;
    EXPECT_TRUE(container.find(searchEvents, &found).succeeded());
    EXPECT_EQ(found, &search);
    EXPECT_TRUE(container.find(networkEvents, &found).succeeded());
    EXPECT_EQ(found, &network);

    for (const QUuid& missing : {downloadEvents, QUuid()}) {
        found = &search;
        EXPECT_EQ(container.find(missing, &found).code, HResult::E_NOINTERFACE);
        EXPECT_EQ(found, nullptr);
    }
}

// The event interfaces of the contract are well-formed identifiers, one for each interface.
TEST(EngineContract, EventInterfacesAreDistinctIdentifiers)
{
    const QUuid iids[] = {QUuid(NetworkEvent::Iid), QUuid(SearchEvent::Iid), QUuid(DownloadEvent::Iid)};
    for (const QUuid& iid : iids)
        EXPECT_FALSE(iid.isNull());
    EXPECT_NE(iids[0], iids[1]);
    EXPECT_NE(iids[1], iids[2]);
    EXPECT_NE(iids[0], iids[2]);
}

} // namespace
