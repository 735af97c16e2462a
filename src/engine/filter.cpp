/*
 * Applies one compiled pattern to a whole text or to the selected columns of a line. The
 * constructor builds an Impl holding the regex, the mode and the converted replacement, and each
 * filtering call ends in Impl::filter. The column variants reach it through a callback given to
 * TreatColumnsInPlace or TreatColumnsTakenOut, which folds the status of each piece into one
 * result. A caller has to check textProblem() before filtering, since the filtering calls do not
 * look at it.
 */
#include "engine/filter.h"

#include "base/message.h"
#include "engine/columns.h"
#include "taskdef/tasksettings.h"

namespace qm {

std::optional<FilterMode> FilterModeFromCode(std::string_view insertFilterCode)
{
    if (insertFilterCode == "4")
        return FilterMode::Replace;
    if (insertFilterCode == "5")
        return FilterMode::Delete;
    if (insertFilterCode == "6")
        return FilterMode::Output;
    return std::nullopt;
}

struct RegexLineFilter::Impl {
    Impl(const TaskSettings& settings, FilterMode m, const TextForm& form)
        : regex(settings.filterPattern, false, *form.encoding), mode(m), encoding(form.encoding)
    {
        std::string missing;
        // Only Replace reads the setting. For Delete the replacement stays empty, so filter()
        // removes matches through the same Replace call.
        if (m == FilterMode::Replace && !TextInForm(settings.filterReplacement, form, replacement, missing))
            textProblem = Quoted(missing) + " of the replacement cannot be written in " + form.encodingName();
    }

    Regex regex;
    FilterMode mode;
    // Borrowed from the form, so the encoding must outlive the filter.
    const TextEncoding* encoding;
    std::string replacement;
    std::string textProblem;

    RegexStatus filter(std::string_view text, std::string& out)
    {
        if (mode != FilterMode::Output)
            return regex.Replace(text, replacement, out);
        size_t count = 0;
        const RegexStatus status = regex.AppendMatches(text, " ", out, count);
        // With the pattern [0-9]+ the text "a12b3" gives "12 3 ", while "abc" has no match and is
        // appended as it is.
        if (count == 0)
            out.append(text);
        return status;
    }
};

RegexLineFilter::RegexLineFilter(const TaskSettings& settings, FilterMode mode, const TextForm& form)
    : m_impl(std::make_unique<Impl>(settings, mode, form))
{
}

RegexLineFilter::~RegexLineFilter() = default;
// Moving hands over the Impl: a moved-from filter may be destroyed or assigned to, but its other
// calls would dereference a null m_impl.
RegexLineFilter::RegexLineFilter(RegexLineFilter&&) noexcept = default;
RegexLineFilter& RegexLineFilter::operator=(RegexLineFilter&&) noexcept = default;

bool RegexLineFilter::ok() const { return m_impl->regex.ok(); }
const std::string& RegexLineFilter::error() const { return m_impl->regex.error(); }
std::size_t RegexLineFilter::errorOffset() const { return m_impl->regex.errorOffset(); }
const std::string& RegexLineFilter::textProblem() const { return m_impl->textProblem; }

RegexStatus RegexLineFilter::RegexFilter(std::string_view text, std::string& out)
{
    return m_impl->filter(text, out);
}

namespace {

// The status a line reports when its ranges fared differently: the worst one.
RegexStatus worse(RegexStatus a, RegexStatus b)
{
    // Relies on the RegexStatus values being declared from mildest to worst; reordering them
    // changes what a line reports.
    return static_cast<unsigned char>(a) >= static_cast<unsigned char>(b) ? a : b;
}

} // namespace

RegexStatus RegexLineFilter::RegexFilterInPlace(const ColumnSelection& columns, std::string_view line,
                                                std::string& out)
{
    Impl& d = *m_impl;
    // An invalid pattern is reported also for a line that no range fits.
    RegexStatus status = d.regex.ok() ? RegexStatus::Ok : RegexStatus::Invalid;
    TreatColumnsInPlace(
        columns, line, out,
        [&](std::string_view text, const ColumnPiece&, std::string& o) { status = worse(status, d.filter(text, o)); },
        *d.encoding);
    return status;
}

RegexStatus RegexLineFilter::RegexFilterTakenOut(const ColumnSelection& columns, std::string_view line,
                                                 std::string& out)
{
    Impl& d = *m_impl;
    RegexStatus status = d.regex.ok() ? RegexStatus::Ok : RegexStatus::Invalid;
    TreatColumnsTakenOut(
        columns, line, out,
        [&](std::string_view text, const ColumnPiece&, std::string& o) { status = worse(status, d.filter(text, o)); },
        *d.encoding);
    return status;
}

} // namespace qm
