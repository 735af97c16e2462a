// SPDX-License-Identifier: MIT
// Which characters of a changed line changed: the line before and after are split into words,
// numbers, blanks and single signs, the two sequences are matched (longest common
// subsequence), and each run of unmatched pieces is narrowed to the characters that differ.
// A number is never cut: a calculation shows the whole old and the whole new number, an
// insertion an empty span where the text goes on the side that lacks it.
#pragma once

#include "base/encoding.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace qm {

struct TextSpan {
    std::size_t offset = 0; // in bytes
    std::size_t size = 0;   // 0: a place where the other side has text
    bool operator==(const TextSpan&) const = default;
};

// One changed place: its bytes in the line before and in the line after.
struct ChangedPlace {
    TextSpan before;
    TextSpan after;
    bool operator==(const ChangedPlace&) const = default;
};

// The changed places of two lines in `encoding`, in line order; none when they are equal.
// Lines of many pieces (past a few thousand) are compared as one place.
std::vector<ChangedPlace> FindChangedPlaces(std::string_view before, std::string_view after,
                                            const TextEncoding& encoding);

} // namespace qm
