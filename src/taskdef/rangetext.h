// What the task editor's row and column range boxes accept, how a box's text is tidied when it
// loses the focus, and the check that the numbers of a range text do not fall.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

enum class RangeBox { Row, Column };

enum class KeyVerdict {
    Accept,            // let the character into the box
    Swallow,           // drop it
    FocusColumnBox,    // drop it and move the input focus to the column box (Enter in the row box)
};

inline constexpr char32_t kBackspaceKey = 8;
inline constexpr char32_t kEnterKey = 13;

// The key filter of a range box, for one typed character: digits, "-", "," and Backspace pass;
// everything else is swallowed, control characters included.
KeyVerdict RangeKeyFilter(RangeBox box, char32_t ch);

// The text as the box shows it after it lost the focus: runs of "-" and "," folded, dashes next
// to commas dropped, one leading or trailing separator removed, a leading "0" made "1", and
// form feeds, line breaks, tabs and vertical tabs removed.
std::string TidyRangeText(std::string_view text);

// Checks a tidied text. Returns the message to show ("row range error:15 was bigger than 9")
// when a number falls below an earlier range start or end, nothing when the text passes. The
// last number of a range may be one less than its first (an insertion point).
std::optional<std::string> CheckRangeText(RangeBox box, std::string_view tidied);

} // namespace qm
