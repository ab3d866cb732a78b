// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/hresult.h"

#include <gtest/gtest.h>

namespace {

struct Outcome {
    HResult result;
    int32_t code;
    bool succeeded;
    QString text;
};

// A code succeeds when its severity bit is clear, as with every HRESULT; the text is the
// failure's own message, else a known code's words, else the code in hexadecimal.
TEST(HResult, SeverityAndText)
{
    const Outcome cases[] = {
        {HResult::ok(), 0, true, QStringLiteral("The operation completed successfully.")},
        {HResult{1, {}}, 1, true, QStringLiteral("Error 0x00000001.")},
        {HResult{0x7fffffff, {}}, 0x7fffffff, true, QStringLiteral("Error 0x7fffffff.")},
        {HResult::notImplemented(), int32_t(0x80004001u), false, QStringLiteral("Not implemented.")},
        {HResult::noInterface(), int32_t(0x80004002u), false, QStringLiteral("No such interface supported.")},
        {HResult::memberNotFound(), int32_t(0x80020003u), false, QStringLiteral("Member not found.")},
        {HResult::badParamCount(), int32_t(0x8002000Eu), false,
         QStringLiteral("Invalid number of parameters.")},
        {HResult{HResult::E_FAIL, {}}, int32_t(0x80004005u), false, QStringLiteral("Error 0x80004005.")},
        {HResult{HResult::DISP_E_EXCEPTION, {}}, int32_t(0x80020009u), false,
         QStringLiteral("Error 0x80020009.")},
        {HResult::failure(QStringLiteral("Disk full")), int32_t(0x80020009u), false,
         QStringLiteral("Disk full")},
        {HResult{HResult::DISP_E_MEMBERNOTFOUND, QStringLiteral("No Play here")}, int32_t(0x80020003u), false,
         QStringLiteral("No Play here")},
        {HResult{-1, {}}, -1, false, QStringLiteral("Error 0xffffffff.")},
        {HResult{int32_t(0x80000000u), {}}, int32_t(0x80000000u), false, QStringLiteral("Error 0x80000000.")},
    };
    for (const Outcome& outcome : cases) {
        SCOPED_TRACE(outcome.text.toStdString());
        EXPECT_EQ(outcome.result.code, outcome.code);
        EXPECT_EQ(outcome.result.succeeded(), outcome.succeeded);
        EXPECT_EQ(outcome.result.failed(), !outcome.succeeded);
        EXPECT_EQ(outcome.result.text(), outcome.text);
    }
}

} // namespace
