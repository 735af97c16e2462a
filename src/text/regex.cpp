#include "text/regex.h"

#include "base/utf8.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

namespace qm {

namespace {

// A runaway pattern such as (a+)+$ on thirty a's and a b needs about 2^30 steps; these limits
// stop it in well under a second per line while leaving ordinary searches on long lines alone.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 8 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// ECMAScript's \v is the vertical tab alone; PCRE2's is a class of vertical white space. Every
// other escape means the same in both for the patterns this program sees. `inserted` records
// where the rewrite lengthened the pattern so that error offsets can be mapped back.
std::string toPcrePattern(std::string_view pattern, std::vector<size_t>& inserted)
{
    std::string out;
    out.reserve(pattern.size() + 8);
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 'v') {
                inserted.push_back(out.size());
                out += "\\x0b";
            } else {
                out += pattern[i];
                out += pattern[i + 1];
            }
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

struct Regex::Impl {
    std::string pattern;
    bool multiLine = false;
    std::string error;
    size_t errorOffset = 0;
    int groups = 0;
    bool jit = false;
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    pcre2_match_context* matchContext = nullptr;
    pcre2_jit_stack* jitStack = nullptr;

    ~Impl()
    {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(matchContext);
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }

    // Returns PCRE2's result for one search from `start`; >0 is a match in ovector()[0..1].
    int match(std::string_view s, size_t start)
    {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(s.data());
        if (jit)
            return pcre2_jit_match(code, subject, s.size(), start, 0, matchData, matchContext);
        return pcre2_match(code, subject, s.size(), start, 0, matchData, matchContext);
    }

    // The match data never moves, so its offsets are fetched once.
    const PCRE2_SIZE* ovector() const { return offsets; }
    const PCRE2_SIZE* offsets = nullptr;

    // Walks every match left to right, ECMAScript-style: after an empty match the search resumes
    // one character further on. Calls fn(rc, matchStart, matchEnd) for each; returns false when
    // a search failed with an error (limit) rather than ending normally.
    template <typename Fn>
    bool forEachMatch(std::string_view s, Fn&& fn)
    {
        size_t start = 0;
        const size_t n = s.size();
        while (start <= n) {
            const int rc = match(s, start);
            if (rc == PCRE2_ERROR_NOMATCH)
                return true;
            if (rc < 0)
                return false;
            const PCRE2_SIZE* ov = ovector();
            size_t ms = ov[0], me = ov[1];
            // \K may move the reported start; keep the walk monotonic whatever it reports.
            if (ms < start)
                ms = start;
            if (me < ms)
                me = ms;
            fn(rc, ms, me);
            if (me == ms) {
                if (me >= n)
                    return true;
                // CharacterLength follows PCRE2's rule for invalid UTF (a whole valid sequence, or one
                // byte), so a step never lands inside a character it matched.
                start = me + CharacterLength(s, me);
            } else {
                start = me;
            }
        }
        return true;
    }

    void appendGroup(std::string& out, std::string_view s, int rc, int k) const
    {
        if (k >= rc)
            return;
        const PCRE2_SIZE* ov = ovector();
        if (ov[2 * k] == PCRE2_UNSET || ov[2 * k + 1] < ov[2 * k])
            return;
        out.append(s.data() + ov[2 * k], ov[2 * k + 1] - ov[2 * k]);
    }

    void appendReplacement(std::string& out, std::string_view r, std::string_view s, int rc,
                           size_t ms, size_t me) const
    {
        size_t i = 0;
        const size_t n = r.size();
        while (i < n) {
            const void* dollar = std::memchr(r.data() + i, '$', n - i);
            if (!dollar) {
                out.append(r.data() + i, n - i);
                return;
            }
            const size_t d = static_cast<const char*>(dollar) - r.data();
            out.append(r.data() + i, d - i);
            i = d;
            if (i + 1 >= n) {
                out += '$';
                return;
            }
            const char c = r[i + 1];
            if (c == '$') {
                out += '$';
                i += 2;
            } else if (c == '&') {
                out.append(s.data() + ms, me - ms);
                i += 2;
            } else if (c == '`') {
                out.append(s.data(), ms);
                i += 2;
            } else if (c == '\'') {
                out.append(s.data() + me, s.size() - me);
                i += 2;
            } else if (c >= '0' && c <= '9') {
                const int d1 = c - '0';
                if (i + 2 < n && r[i + 2] >= '0' && r[i + 2] <= '9') {
                    const int nn = d1 * 10 + (r[i + 2] - '0');
                    if (nn >= 1 && nn <= groups) {
                        appendGroup(out, s, rc, nn);
                        i += 3;
                        continue;
                    }
                }
                if (d1 >= 1 && d1 <= groups) {
                    appendGroup(out, s, rc, d1);
                    i += 2;
                } else {
                    out += '$';
                    i += 1;
                }
            } else {
                out += '$';
                i += 1;
            }
        }
    }
};

const char* RegexStatusText(RegexStatus status)
{
    switch (status) {
    case RegexStatus::Ok:
        return "ok";
    case RegexStatus::Limit:
        return "the regular expression needs too many steps (match limit reached); text left unchanged";
    case RegexStatus::Invalid:
        return "invalid regular expression";
    }
    return "";
}

Regex::Regex(std::string_view pattern, bool multiLine) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.pattern.assign(pattern);
    d.multiLine = multiLine;

    std::vector<size_t> inserted;
    const std::string pcrePattern = toPcrePattern(pattern, inserted);

    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    if (!cctx) {
        d.error = "not enough memory for the regular expression";
        return;
    }
    pcre2_set_compile_extra_options(cctx, PCRE2_EXTRA_ALT_BSUX);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_ANYCRLF);
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    options |= multiLine ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    d.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcrePattern.data()), pcrePattern.size(),
                           options, &errorCode, &errorOffset, cctx);
    pcre2_compile_context_free(cctx);
    if (!d.code) {
        PCRE2_UCHAR buffer[256];
        if (pcre2_get_error_message(errorCode, buffer, sizeof buffer) < 0)
            d.error = "unknown error " + std::to_string(errorCode);
        else
            d.error = reinterpret_cast<const char*>(buffer);
        // Each rewritten \v grew the pattern by two bytes; an offset inside one maps to its start.
        size_t shift = 0;
        for (size_t at : inserted) {
            if (errorOffset >= at + 4)
                shift += 2;
            else if (errorOffset > at)
                errorOffset = at;
        }
        d.errorOffset = errorOffset - shift;
        if (d.errorOffset > pattern.size())
            d.errorOffset = pattern.size();
        if (d.error.empty())
            d.error = "invalid regular expression";
        return;
    }

    uint32_t captures = 0;
    pcre2_pattern_info(d.code, PCRE2_INFO_CAPTURECOUNT, &captures);
    d.groups = static_cast<int>(captures);
    d.matchData = pcre2_match_data_create_from_pattern(d.code, nullptr);
    d.matchContext = pcre2_match_context_create(nullptr);
    if (!d.matchData || !d.matchContext) {
        pcre2_code_free(d.code);
        d.code = nullptr;
        d.error = "not enough memory for the regular expression";
        return;
    }
    d.offsets = pcre2_get_ovector_pointer(d.matchData);
    pcre2_set_match_limit(d.matchContext, kMatchLimit);
    pcre2_set_depth_limit(d.matchContext, kDepthLimit);
    pcre2_set_heap_limit(d.matchContext, kHeapLimitKiB);

    uint32_t haveJit = 0;
    pcre2_config(PCRE2_CONFIG_JIT, &haveJit);
    if (haveJit && pcre2_jit_compile(d.code, PCRE2_JIT_COMPLETE) == 0) {
        d.jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        if (d.jitStack) {
            pcre2_jit_stack_assign(d.matchContext, nullptr, d.jitStack);
            d.jit = true;
        }
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::ok() const { return m_impl->code != nullptr; }
const std::string& Regex::error() const { return m_impl->error; }
std::size_t Regex::errorOffset() const { return m_impl->errorOffset; }
const std::string& Regex::pattern() const { return m_impl->pattern; }
bool Regex::multiLine() const { return m_impl->multiLine; }
int Regex::groupCount() const { return m_impl->groups; }

RegexStatus Regex::Replace(std::string_view subject, std::string_view replacement,
                           std::string& out)
{
    Impl& d = *m_impl;
    if (!d.code) {
        out.append(subject);
        return RegexStatus::Invalid;
    }
    const size_t base = out.size();
    size_t last = 0;
    const bool done = d.forEachMatch(subject, [&](int rc, size_t ms, size_t me) {
        out.append(subject.data() + last, ms - last);
        d.appendReplacement(out, replacement, subject, rc, ms, me);
        last = me;
    });
    if (!done) {
        out.resize(base);
        out.append(subject);
        return RegexStatus::Limit;
    }
    out.append(subject.data() + last, subject.size() - last);
    return RegexStatus::Ok;
}

std::string Regex::Replace(std::string_view subject, std::string_view replacement)
{
    std::string out;
    Replace(subject, replacement, out);
    return out;
}

bool Regex::Test(std::string_view subject, RegexStatus* status)
{
    Impl& d = *m_impl;
    RegexStatus st = RegexStatus::Ok;
    bool found = false;
    if (!d.code) {
        st = RegexStatus::Invalid;
    } else {
        const int rc = d.match(subject, 0);
        if (rc >= 0)
            found = true;
        else if (rc != PCRE2_ERROR_NOMATCH)
            st = RegexStatus::Limit;
    }
    if (status)
        *status = st;
    return found;
}

RegexStatus Regex::Execute(std::string_view subject, std::vector<RegexMatch>& matches)
{
    matches.clear();
    Impl& d = *m_impl;
    if (!d.code)
        return RegexStatus::Invalid;
    const bool done = d.forEachMatch(subject, [&](int, size_t ms, size_t me) {
        matches.push_back({ms, subject.substr(ms, me - ms)});
    });
    if (!done) {
        matches.clear();
        return RegexStatus::Limit;
    }
    return RegexStatus::Ok;
}

RegexStatus Regex::AppendMatches(std::string_view subject, std::string_view separator,
                                 std::string& out, std::size_t& count)
{
    count = 0;
    Impl& d = *m_impl;
    if (!d.code)
        return RegexStatus::Invalid;
    const size_t base = out.size();
    const bool done = d.forEachMatch(subject, [&](int, size_t ms, size_t me) {
        out.append(subject.data() + ms, me - ms);
        out.append(separator);
        ++count;
    });
    if (!done) {
        out.resize(base);
        count = 0;
        return RegexStatus::Limit;
    }
    return RegexStatus::Ok;
}

std::string RegexReplaceAll(std::string_view text, std::string_view pattern,
                            std::string_view replacement, bool multiLine)
{
    Regex re(pattern, multiLine);
    return re.Replace(text, replacement);
}

} // namespace qm
