// The regular-expression filter: replace, delete or output what `filterPattern` matches, on a
// line, on the selected columns in place, or on the selected columns taken out.
//
// A RegexLineFilter is prepared once per run: it compiles the pattern once and reuses its match
// data, and appends results to a string the caller owns. When the pattern does not compile,
// ok() is false, error()/errorOffset() say why (report it once per file), and every call writes
// its text unchanged with RegexStatus::Invalid. A line on which the search hits the match limit
// gives RegexStatus::Limit with that text unchanged; the caller reports it and goes on.
#pragma once

#include "engine/textform.h"
#include "text/regex.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class ColumnSelection;
struct TaskSettings;

enum class FilterMode : unsigned char {
    Replace, // every match replaced by `filterReplacement` (insertFilterCode "4")
    Delete,  // every match removed ("5")
    Output,  // the matches, each followed by one space; the text unchanged without a match ("6")
};

// The filter mode of an `insertFilterCode`: "4", "5" or "6"; nothing for any other text.
std::optional<FilterMode> FilterModeFromCode(std::string_view insertFilterCode);

class RegexLineFilter {
public:
    // The pattern matches characters of the form's encoding; the replacement text is written in
    // it (textProblem() tells when it cannot be).
    RegexLineFilter(const TaskSettings& settings, FilterMode mode, const TextForm& form = TextForm());
    ~RegexLineFilter();
    RegexLineFilter(RegexLineFilter&&) noexcept;
    RegexLineFilter& operator=(RegexLineFilter&&) noexcept;

    bool ok() const;
    const std::string& error() const;
    std::size_t errorOffset() const;
    // Not empty when the replacement holds a character the file's encoding cannot write: what
    // to report ("\"€\" of the replacement cannot be written in ISO-8859-1"); nothing may be
    // filtered then.
    const std::string& textProblem() const;

    // Appends the text after the filter. `^` and `$` refer to the whole text; matching is
    // global and case-sensitive.
    RegexStatus RegexFilter(std::string_view text, std::string& out);

    // Appends the line with RegexFilter applied inside each usable column range; characters
    // outside them stay in place. A blank selection means the whole line. The status is the
    // worst of the ranges'; a range whose search hit the limit keeps its text.
    RegexStatus RegexFilterInPlace(const ColumnSelection& columns, std::string_view line, std::string& out);

    // Appends RegexFilter of each usable column range, concatenated in the order written. A
    // blank selection means the whole line.
    RegexStatus RegexFilterTakenOut(const ColumnSelection& columns, std::string_view line, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace qm
