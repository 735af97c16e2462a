// Searching: the find state shared by Find and Find Next, one search step over the pane's text,
// and the whole-file test that Find In All File runs on every linked file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// One copy for the whole program; it lives as long as the program and is never stored.
struct FindState {
    std::u16string FindText;
    std::int32_t MatchCase = 0;       // 1: letter case counts; 0: compare upper-cased texts
    std::int16_t FindDirection = 1;   // 1 forward; any other value backward
    std::int32_t LastFindPos = 0;     // the selection start the last step left behind
    bool FindRestart = false;         // on: the next step may match at the caret itself
};

FindState& findState();

// Loading a text file into the pane: the next Find Next starts at the caret.
void ResetFindAfterLoad(FindState& state);

// The outcome of one step. `position` is the 0-based start of the match, -1 without one.
struct FindStepResult {
    bool found = false;
    std::int64_t position = -1;
};

// One search step over `text` from the selection start `selectionStart`, updating `state`
// (LastFindPos becomes the new selection start, FindRestart turns off). `upper` maps one UTF-16
// unit to its upper case; it is used only when MatchCase is 0, so the caller decides what upper
// case means without the search knowing any character tables. Never wraps around.
template <typename Upper>
FindStepResult FindStep(FindState& state, std::u16string_view text, std::int64_t selectionStart,
                        Upper&& upper);

// True when the file at `path` exists and its bytes contain `needle`, letter case counting.
// A missing or unreadable file gives false, and so does a pipe or a device, which is never opened. Reads in blocks, so a large file costs little memory.
bool SearchFile(const std::string& path, std::string_view needle);

// ---------------------------------------------------------------------------------------------

namespace detail {
template <typename Eq>
bool MatchesAt(std::u16string_view hay, std::u16string_view needle, std::int64_t p, Eq& eq)
{
    const std::int64_t m = static_cast<std::int64_t>(needle.size());
    std::int64_t k = 0;
    while (k < m && eq(hay[p + k], needle[k]))
        ++k;
    return k == m;
}

template <typename Eq>
std::int64_t FindForward(std::u16string_view hay, std::u16string_view needle, std::int64_t start,
                         Eq&& eq)
{
    const std::int64_t n = static_cast<std::int64_t>(hay.size());
    const std::int64_t m = static_cast<std::int64_t>(needle.size());
    for (std::int64_t p = start; p + m <= n; ++p) {
        if (MatchesAt(hay, needle, p, eq))
            return p;
    }
    return -1;
}

template <typename Eq>
std::int64_t FindBackward(std::u16string_view hay, std::u16string_view needle, std::int64_t start,
                          Eq&& eq)
{
    const std::int64_t n = static_cast<std::int64_t>(hay.size());
    const std::int64_t m = static_cast<std::int64_t>(needle.size());
    // Candidates run from start - 2 down: the character just before the caret never starts a match.
    for (std::int64_t p = start - 2; p >= 0; --p) {
        if (p + m > n)
            continue;
        if (MatchesAt(hay, needle, p, eq))
            return p;
    }
    return -1;
}
} // namespace detail

template <typename Upper>
FindStepResult FindStep(FindState& state, std::u16string_view text, std::int64_t selectionStart,
                        Upper&& upper)
{
    const std::int64_t s = selectionStart;
    const std::int64_t skip = (state.LastFindPos == s && !state.FindRestart) ? 1 : 0;
    const std::int64_t start = s + skip;
    const std::u16string_view needle = state.FindText;

    std::int64_t q = -1;
    if (!needle.empty() && start >= 0) {
        const bool forward = state.FindDirection == 1;
        if (state.MatchCase == 1) {
            if (forward) {
                if (start <= static_cast<std::int64_t>(text.size())) {
                    const auto at = text.find(needle, static_cast<std::size_t>(start));
                    q = at == std::u16string_view::npos ? -1 : static_cast<std::int64_t>(at);
                }
            } else {
                q = detail::FindBackward(text, needle, start,
                                         [](char16_t a, char16_t b) { return a == b; });
            }
        } else {
            auto eq = [&upper](char16_t a, char16_t b) { return a == b || upper(a) == upper(b); };
            q = forward ? detail::FindForward(text, needle, start, eq)
                        : detail::FindBackward(text, needle, start, eq);
        }
    }

    FindStepResult result;
    if (q >= 0) {
        result.found = true;
        result.position = q;
        state.LastFindPos = static_cast<std::int32_t>(q);
    } else {
        state.LastFindPos = static_cast<std::int32_t>(s);
    }
    state.FindRestart = false;
    return result;
}

} // namespace qm
