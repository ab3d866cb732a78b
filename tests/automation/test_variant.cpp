// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/variant.h"
#include "recordingsink.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using Type = Variant::Type;

struct Reading {
    const char* name;
    Variant value;
    Type type;
    QString described;
};

// Each value reads back as its own kind only: read as any other kind it gives empty, 0 or
// false, never a conversion (the text "42" is no number, 1 is not true, 1.5 is no integer).
TEST(Variant, ReadsAsItsOwnKindOnly)
{
    const auto object = std::make_shared<RecordingSink>();
    const Reading cases[] = {
        {"empty", Variant(), Type::Empty, QStringLiteral("empty")},
        {"empty text", Variant(""), Type::String, QStringLiteral("\"\"")},
        {"digits", Variant("42"), Type::String, QStringLiteral("\"42\"")},
        {"zero", Variant(0), Type::Int, QStringLiteral("0")},
        {"one", Variant(1), Type::Int, QStringLiteral("1")},
        {"largest", Variant(std::numeric_limits<int32_t>::max()), Type::Int, QStringLiteral("2147483647")},
        {"smallest", Variant(std::numeric_limits<int32_t>::min()), Type::Int, QStringLiteral("-2147483648")},
        {"true", Variant(true), Type::Bool, QStringLiteral("true")},
        {"false", Variant(false), Type::Bool, QStringLiteral("false")},
        {"single", Variant(1.5f), Type::Single, QStringLiteral("1.5")},
        {"largest single", Variant(std::numeric_limits<float>::max()), Type::Single,
         QStringLiteral("3.40282e+38")},
        {"array", Variant(QList<int32_t>{1, -2, std::numeric_limits<int32_t>::max()}), Type::IntArray,
         QStringLiteral("[1,-2,2147483647]")},
        {"empty array", Variant(QList<int32_t>()), Type::IntArray, QStringLiteral("[]")},
        {"object", Variant(std::shared_ptr<Dispatch>(object)), Type::Object, QStringLiteral("object")},
        {"null object", Variant(std::shared_ptr<Dispatch>()), Type::Object, QStringLiteral("null object")},
    };
    for (const Reading& reading : cases) {
        SCOPED_TRACE(reading.name);
        const Variant& value = reading.value;
        EXPECT_EQ(value.type(), reading.type);
        EXPECT_EQ(value.isEmpty(), reading.type == Type::Empty);
        EXPECT_EQ(value.describe(), reading.described);
        if (reading.type != Type::String) {
            EXPECT_TRUE(value.toString().isNull());
        }
        if (reading.type != Type::Int) {
            EXPECT_EQ(value.toInt(), 0);
        }
        if (reading.type != Type::Bool) {
            EXPECT_FALSE(value.toBool());
        }
        if (reading.type != Type::Single) {
            EXPECT_EQ(value.toSingle(), 0.0f);
        }
        if (reading.type != Type::IntArray) {
            EXPECT_TRUE(value.toIntArray().isEmpty());
        }
        if (reading.type != Type::Object) {
            EXPECT_EQ(value.toObject(), nullptr);
        }
    }
}

TEST(Variant, ExtremeValuesComeBackWhole)
{
    constexpr int32_t largest = std::numeric_limits<int32_t>::max();
    constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(Variant(largest).toInt(), largest);
    EXPECT_EQ(Variant(smallest).toInt(), smallest);
    EXPECT_EQ(Variant(std::numeric_limits<float>::max()).toSingle(), std::numeric_limits<float>::max());
    EXPECT_EQ(Variant(std::numeric_limits<float>::denorm_min()).toSingle(),
              std::numeric_limits<float>::denorm_min());
    const QList<int32_t> many(100000, smallest);
    EXPECT_EQ(Variant(many).toIntArray(), many);
    const QString longText(1 << 20, QChar(0x266A));
    EXPECT_EQ(Variant(longText).toString(), longText);

    const auto object = std::make_shared<RecordingSink>();
    EXPECT_EQ(Variant(std::shared_ptr<Dispatch>(object)).toObject().get(), object.get());
}

TEST(Variant, TextFromBytesIsUtf8)
{
    const std::pair<const char*, QString> cases[] = {
        {"plain", QStringLiteral("plain")},
        {"Mot\xc3\xb6rhead \xe2\x99\xaa", QString::fromUtf16(u"Mot\u00f6rhead \u266a")},
        // A byte that starts no UTF-8 sequence becomes the replacement character.
        {"a\xff"
         "b",
         QString::fromUtf16(u"a\ufffdb")},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Variant(bytes).toString(), text);
        EXPECT_EQ(Variant(bytes), Variant(text));
    }
}

// Values are equal only when both their kind and their value are: the engine and the client
// send the kinds the contract names, so 1, true, 1.0, "1" and [1] are five different answers.
TEST(Variant, EqualOnlyInKindAndValue)
{
    const auto first = std::make_shared<RecordingSink>();
    const auto second = std::make_shared<RecordingSink>();
    const std::vector<Variant> distinct = {
        Variant(),
        Variant(""),
        Variant("1"),
        Variant(0),
        Variant(1),
        Variant(true),
        Variant(false),
        Variant(1.0f),
        Variant(0.0f),
        Variant(QList<int32_t>()),
        Variant(QList<int32_t>{1}),
        Variant(std::shared_ptr<Dispatch>(first)),
        Variant(std::shared_ptr<Dispatch>(second)),
        Variant(std::shared_ptr<Dispatch>()),
    };
    for (size_t i = 0; i < distinct.size(); ++i)
        for (size_t j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j)
                << distinct[i].describe().toStdString() << " against "
                << distinct[j].describe().toStdString();

    EXPECT_EQ(Variant(std::shared_ptr<Dispatch>(first)), Variant(std::shared_ptr<Dispatch>(first)))
        << "the same object";
    EXPECT_EQ(Variant(QList<int32_t>{1, 2}), Variant(QList<int32_t>{1, 2}));
    EXPECT_NE(Variant(QList<int32_t>{1, 2}), Variant(QList<int32_t>{2, 1}));
}

} // namespace
