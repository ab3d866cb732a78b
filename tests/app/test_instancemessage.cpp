// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instancemessage.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceMessage, ArgumentsSurviveTheTrip)
{
    // The empty list and a list of one empty string must decode apart; the others try a magnet
    // link, spaces, a line break and non-ASCII text, all of which must come back unchanged.
    const QStringList cases[] = {
        {},
        {QStringLiteral("magnet:?xt=urn:sha1:PLSTHIPQGSSZTS5FJUPAKUZWUGYQYPFB&dn=A%20Song")},
        {QStringLiteral("two words"), QStringLiteral("line\nbreak"), QStringLiteral("Grüße ♫")},
        {QString()}};
    for (const QStringList& arguments : cases) {
        const std::optional<QByteArray> message = InstanceMessage::Encode(arguments);
        ASSERT_TRUE(message) << arguments.join(u'|').toStdString();
        EXPECT_TRUE(message->startsWith("TAVRIN-SHOW 1\n"));
        // IsComplete must accept every message Encode made, whole.
        EXPECT_TRUE(InstanceMessage::IsComplete(*message));
        EXPECT_EQ(InstanceMessage::Decode(*message), arguments);
    }
}

TEST(InstanceMessage, RefusesWhatIsNotOneWholeMessage)
{
    // No closing blank line, an unknown version or header, an argument line with a raw space or
    // without its leading '=', escapes that make no valid UTF-8, an extra blank line, and a last
    // line left open.
    const char* cases[] = {"",
                           "TAVRIN-SHOW 1\n",
                           "TAVRIN-SHOW 2\n\n",
                           "OTHER\n\n",
                           "TAVRIN-SHOW 1\n=not encoded\n\n",
                           "TAVRIN-SHOW 1\nnot=marked\n\n",
                           "TAVRIN-SHOW 1\n=%FF%FE\n\n",
                           "TAVRIN-SHOW 1\n\n\n",
                           "TAVRIN-SHOW 1\nword\n"};
    for (const char* bytes : cases)
        EXPECT_FALSE(InstanceMessage::Decode(QByteArray(bytes))) << bytes;
}

TEST(InstanceMessage, Limits)
{
    EXPECT_FALSE(InstanceMessage::Encode(QStringList(InstanceMessage::MaxArguments + 1,
                                                     QStringLiteral("x"))));
    EXPECT_TRUE(InstanceMessage::Encode(QStringList(InstanceMessage::MaxArguments,
                                                    QStringLiteral("x"))));
    // The encoded message, header included, comes to more than MaxSize bytes.
    EXPECT_FALSE(InstanceMessage::Encode({QString(InstanceMessage::MaxSize, u'a')}));
    QByteArray many = "TAVRIN-SHOW 1\n";
    // i runs from 0 to MaxArguments, so MaxArguments + 1 lines of "=x", one more than Encode
    // allows.
    for (int i = 0; i <= InstanceMessage::MaxArguments; ++i)
        many += "=x\n";
    // The blank line closes the message, so only the argument count is left for Decode to refuse.
    EXPECT_FALSE(InstanceMessage::Decode(many + "\n"));
}

} // namespace
