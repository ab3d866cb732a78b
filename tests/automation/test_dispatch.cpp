// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/dispatch.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

namespace {

TEST(DispParams, PositionalArgumentsAreKeptLastFirst)
{
    const DispParams none = DispParams::positional({});
    EXPECT_TRUE(none.args.empty());

    const DispParams params = DispParams::positional({1, "two", true});
    EXPECT_EQ(params.args, (std::vector<Variant>{true, "two", 1}));
    EXPECT_TRUE(params.namedDispIds.empty());
    EXPECT_EQ(DispParams::positional(std::vector<Variant>{1, "two", true}).args, params.args);
}

TEST(Dispatch, CallInvokesTheMethodAndAnswersItsValue)
{
    RecordingSink object;
    object.value = QStringLiteral("1.0.2.6");
    EXPECT_EQ(object.call(18, {7, "query"}), Variant("1.0.2.6"));
    EXPECT_EQ(object.call(4), Variant("1.0.2.6"));

    ASSERT_EQ(object.calls.size(), 2u);
    EXPECT_EQ(object.calls[0].dispId, 18);
    EXPECT_EQ(object.calls[0].flags, DispatchMethod);
    EXPECT_EQ(object.calls[0].params.args, (std::vector<Variant>{"query", 7}));
    EXPECT_TRUE(object.calls[0].wantsResult);
    EXPECT_EQ(object.calls[1].dispId, 4);
    EXPECT_TRUE(object.calls[1].params.args.empty());
}

TEST(Dispatch, PutSendsOneValueAndAsksForNoResult)
{
    RecordingSink object;
    object.put(29, 4);
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].dispId, 29);
    EXPECT_EQ(object.calls[0].flags, DispatchPropertyPut);
    EXPECT_EQ(object.calls[0].params.args, std::vector<Variant>{4});
    EXPECT_FALSE(object.calls[0].wantsResult);
}

// A failed call or put throws the object's own outcome, code and message unchanged, and its
// text is the exception's message; a success code other than S_OK is no failure.
TEST(Dispatch, FailureIsThrownWithTheObjectsOutcome)
{
    const HResult failures[] = {HResult::memberNotFound(), HResult::badParamCount(),
                                HResult::notImplemented(), HResult{HResult::E_FAIL, {}},
                                HResult::failure(QStringLiteral("No such search"))};
    for (const HResult& failure : failures) {
        SCOPED_TRACE(failure.text().toStdString());
        RecordingSink object;
        object.answer = failure;
        object.value = 5;
        for (const bool isPut : {false, true}) {
            try {
                if (isPut)
                    object.put(33, "/tmp");
                else
                    object.call(99, {1});
                FAIL() << "no exception";
            } catch (const AutomationError& error) {
                EXPECT_EQ(error.result.code, failure.code);
                EXPECT_EQ(error.result.message, failure.message);
                EXPECT_EQ(QString::fromUtf8(error.what()), failure.text());
            }
        }
    }

    RecordingSink object;
    object.answer = HResult{1, {}};
    object.value = 5;
    EXPECT_EQ(object.call(1), Variant(5));
    EXPECT_NO_THROW(object.put(1, 5));
}

TEST(Dispatch, AnObjectRaisesNoEventsUnlessItSaysSo)
{
    RecordingSink object;
    EXPECT_EQ(object.connectionPoints(), nullptr);
}

} // namespace
