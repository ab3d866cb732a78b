// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/protocol/base32.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

using namespace gnutella;

TEST(Protocol, Base32Sha1Urns)
{
    // SHA-1 of empty input fixes the expected Base32 text.
    const QByteArray empty = QCryptographicHash::hash({}, QCryptographicHash::Sha1);
    EXPECT_EQ(Base32Encode(empty), QByteArray("3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ"));
    // Decoding takes lowercase letters and gives back the same 20 bytes.
    EXPECT_EQ(Base32Decode("3i42h3s6nnfq2msvx7xzkyayscx5qbyj"), empty);
    // A '1', a character outside the alphabet, makes decoding fail.
    EXPECT_FALSE(Base32Decode("ABC1"));
}

} // namespace
