// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

struct MediaFields;

// Takes the records of a read as they come, so that they are made into what the caller keeps
// without a list of records, or even a QString, in between.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    // A read of about count records begins, or begins again: what was taken before is dropped.
    virtual void Expect(size_t count) = 0;
    // The next record; its fields are gone once this returns.
    virtual void Take(const MediaFields& fields) = 0;
    // The title and file name of the record taken at position at (counted from the last
    // Expect), in plain UTF-8, as the sink keeps them: the read sorts the records by them, asking
    // from two threads at once once every record is taken.
    virtual std::string_view Title(size_t at) const = 0;
    virtual std::string_view FileName(size_t at) const = 0;
};
