// Find and replace: up to four literal find/replace pairs applied to a line, to the selected
// columns in place, or to the selected columns taken out.
//
// A PairReplacer is prepared once per run (and text form) from the settings and then called for
// every line; it keeps its own scratch buffers and appends its results to a string the caller
// owns, so a line costs no allocation. No regular expression is involved: the find texts are
// exact, case-sensitive texts, written in the file's encoding, and compared by characters: an
// occurrence starts and ends where characters of the file start, so a find text holding a byte
// that is no character of its own (a stray byte, or one byte of a character) never matches
// inside a character.
#pragma once

#include "engine/textform.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ColumnSelection;
struct TaskSettings;

class PairReplacer {
    struct Impl;

public:
    explicit PairReplacer(const TaskSettings& settings, const TextForm& form = TextForm());

    // False when a find or replace text has a character that the form's encoding cannot write:
    // problem() then says which ("\"€\" of replace text 1 cannot be written in ISO-8859-1"), and
    // nothing is replaced.
    bool ok() const;
    const std::string& problem() const;
    ~PairReplacer();
    PairReplacer(PairReplacer&&) noexcept;
    PairReplacer& operator=(PairReplacer&&) noexcept;

    // True when every find text is empty or is its own replacement: every text comes back
    // unchanged.
    bool changesNothing() const;

    // True when no find text holds a CR or an LF. Then no occurrence can reach across a line
    // end, so ReplacePairs of a block of whole lines, each with its line end, gives exactly the
    // per-line results, each followed by its line end: a caller may hand over many lines at once
    // (much faster than line by line for short lines). Only for the whole-line form.
    bool worksOnWholeBlocks() const;

    // Appends the text after the four pairs: (find1, replace1) first, each pair working on the
    // result of the one before; every occurrence is replaced, scanning left to right, without
    // overlap, and replaced text is not scanned again by the same pair. An empty find text
    // changes nothing. `text` must not point into `out`. Returns the number of replacements (a
    // pair whose replacement is its find text makes none).
    std::size_t ReplacePairs(std::string_view text, std::string& out);

    // ReplacePairs for a text the caller lets it change: pairs whose replacement is as long as
    // the find text overwrite their occurrences in `text` where they stand, so a text in which
    // only such pairs occur is never copied. Returns the result: a view of `text`, or of the
    // replacer's own buffer, valid until the next call.
    std::string_view ReplacePairs(std::span<char> text);
    // The same, giving the number of replacements.
    std::string_view ReplacePairs(std::span<char> text, std::size_t& replacements);

    // True when every find text is matched by its bytes alone (no occurrence has to be checked
    // to start and end where characters do): ReplacePairs of a line can then be worked out
    // piece by piece, as a Stream does.
    bool streams() const;

    // ReplacePairs of one line handed over in pieces, in the memory of a piece: each pair holds
    // back only the bytes an occurrence may still begin in (its find text's length less one).
    // What comes out is ReplacePairs of the whole line, in pieces. Only where streams().
    class Stream {
    public:
        using Emit = std::function<void(std::string_view)>;
        explicit Stream(const PairReplacer& replacer);
        ~Stream();
        // The next piece of the line; the part of the result that is final goes to emit.
        void feed(std::string_view piece, const Emit& emit);
        // The end of the line: the rest of the result. Returns the number of replacements.
        std::size_t finish(const Emit& emit);

    private:
        void pass(std::size_t stage, std::string_view bytes, bool last, const Emit& emit);

        const Impl& m_impl;
        std::vector<std::string> m_pending; // per pair: what reached it and is not final yet
        std::vector<std::string> m_out;     // per pair: its output of the piece in hand
        std::size_t m_count = 0;
    };

    // Appends the line with ReplacePairs applied inside each usable column range; characters
    // outside them stay in place. A blank selection means the whole line. Returns the number of
    // replacements, as the two forms below.
    std::size_t ReplaceInPlace(const ColumnSelection& columns, std::string_view line, std::string& out);

    // Appends ReplacePairs of each usable column range, concatenated in the order written. A
    // blank selection means the whole line.
    std::size_t ReplaceTakenOut(const ColumnSelection& columns, std::string_view line, std::string& out);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace qm
