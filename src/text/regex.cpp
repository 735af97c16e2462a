#include "text/regex.h"

#include "base/utf8.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// A byte that is not part of a valid UTF-8 character is matched as a character of its own: the
// subject PCRE2 sees has it as one of the code points U+10FF80..U+10FFFF (the last 128 of the
// last private-use plane), one per byte value 0x80..0xFF, and the pattern's own stray bytes are
// written the same way, so `.`, `[^ ]` and a stray byte in the pattern match it.
constexpr std::uint32_t kStrayBase = 0x10FF00;

inline void AppendStray(unsigned char byte, std::string& out)
{
    const std::uint32_t cp = kStrayBase + byte;
    const char utf8[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                          char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    out.append(utf8, 4);
}

inline bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the pattern defines a named group, which is when ECMAScript reads \k<name> as a
// reference to it (without one, \k is the letter k). Lookbehinds (?<= and (?<! are not groups.
bool HasNamedGroup(std::string_view pattern)
{
    for (std::size_t i = 0; i + 3 < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i;
            continue;
        }
        if (pattern[i] == '(' && pattern[i + 1] == '?' && pattern[i + 2] == '<' && pattern[i + 3] != '='
            && pattern[i + 3] != '!')
            return true;
    }
    return false;
}

// Rewrites an ECMAScript-style pattern into PCRE2's syntax. Escapes follow ECMAScript: \d \D \s
// \S \w \W \b \B \f \n \r \t \v \cX \xhh \uhhhh \u{...} and back references keep their meaning
// (\v as the vertical tab alone, [\B] as B); every other escaped letter is the letter itself, so
// PCRE2's own escapes (\h \A \Z \z \G \K \Q \E \N \X \C \e \a \R \p \g ...) never take their
// library meaning. \c not followed by a letter is a backslash and a c. Stray bytes become their
// code points (above). `origin[k]` is the pattern offset that output byte k came from, to map
// PCRE2's error offsets back.
std::string toPcrePattern(std::string_view pattern, std::vector<std::uint32_t>& origin,
                          const TextEncoding& encoding)
{
    std::string out;
    out.reserve(pattern.size() + 8);
    origin.clear();
    const bool named = HasNamedGroup(pattern);
    bool inClass = false;
    const auto emit = [&](std::string_view text, std::size_t from) {
        out.append(text);
        origin.insert(origin.end(), text.size(), std::uint32_t(from));
    };
    const std::size_t n = pattern.size();
    for (std::size_t i = 0; i < n;) {
        const char c = pattern[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::size_t len = CharacterLength(pattern, i);
            if (len == 1) {
                const std::size_t at = out.size();
                const char32_t cp = encoding.isUtf8() ? TextEncoding::kStray : encoding.decode(pattern, i, len);
                if (cp == TextEncoding::kStray)
                    AppendStray(byte, out);
                else
                    AppendUtf8(cp, out);
                origin.insert(origin.end(), out.size() - at, std::uint32_t(i));
            } else {
                emit(pattern.substr(i, len), i);
            }
            i += len;
            continue;
        }
        if (c == '[' && !inClass) {
            inClass = true;
            const std::size_t len = i + 1 < n && pattern[i + 1] == '^' ? 2 : 1;
            emit(pattern.substr(i, len), i);
            i += len;
            continue;
        }
        if (c == ']' && inClass) {
            inClass = false;
            emit("]", i);
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= n) {
            emit(pattern.substr(i, 1), i);
            ++i;
            continue;
        }
        const char e = pattern[i + 1];
        if (!IsAsciiLetter(e)) {
            if (static_cast<unsigned char>(e) >= 0x80) {
                // An escaped non-ASCII character or stray byte is that character.
                emit("", i);
                ++i;
            } else {
                emit(pattern.substr(i, 2), i);
                i += 2;
            }
            continue;
        }
        switch (e) {
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
        case 'f': case 'n': case 'r': case 't':
            emit(pattern.substr(i, 2), i);
            i += 2;
            break;
        case 'b':
            emit(inClass ? "\\x08" : "\\b", i);
            i += 2;
            break;
        case 'B':
            emit(inClass ? "B" : "\\B", i);
            i += 2;
            break;
        case 'v':
            emit("\\x0b", i);
            i += 2;
            break;
        case 'c':
            if (i + 2 < n && IsAsciiLetter(pattern[i + 2])) {
                emit(pattern.substr(i, 3), i);
                i += 3;
            } else if (inClass && i + 2 < n && ((pattern[i + 2] >= '0' && pattern[i + 2] <= '9') || pattern[i + 2] == '_')) {
                // Inside a class a digit or _ also names a control character.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(pattern[i + 2]) % 32);
                emit(hex, i);
                i += 3;
            } else {
                emit("\\\\c", i);
                i += 2;
            }
            break;
        case 'x':
            if (i + 3 < n && IsHex(pattern[i + 2]) && IsHex(pattern[i + 3])) {
                emit(pattern.substr(i, 4), i);
                i += 4;
            } else {
                emit("x", i);
                i += 2;
            }
            break;
        case 'u':
            if (i + 5 < n && IsHex(pattern[i + 2]) && IsHex(pattern[i + 3]) && IsHex(pattern[i + 4])
                && IsHex(pattern[i + 5])) {
                emit(pattern.substr(i, 6), i);
                i += 6;
            } else if (i + 2 < n && pattern[i + 2] == '{') {
                emit(pattern.substr(i, 2), i); // \u{...}: the library reads it, or refuses it
                i += 2;
            } else {
                emit("u", i);
                i += 2;
            }
            break;
        case 'k':
            if (named && !inClass && i + 2 < n && pattern[i + 2] == '<') {
                emit(pattern.substr(i, 2), i);
            } else {
                emit("k", i);
            }
            i += 2;
            break;
        default:
            emit(pattern.substr(i + 1, 1), i); // an identity escape: the letter
            i += 2;
            break;
        }
    }
    origin.push_back(std::uint32_t(n));
    return out;
}

// Where the subject PCRE2 searched differs from the text given: after each stray byte, the
// offset reached in both. Between two marks the two advance alike.
struct OffsetMark {
    std::size_t searched;
    std::size_t given;
};

} // namespace

struct Regex::Impl {
    const TextEncoding* encoding = &Utf8Encoding();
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

    // The subject as PCRE2 searches it: the given text itself when it is valid UTF-8, else a
    // copy in `escaped` with each stray byte written as its code point, and `marks` to map
    // offsets back. Both buffers are kept from line to line.
    std::string_view searched;
    std::string escaped;
    std::vector<OffsetMark> marks;

    void prepare(std::string_view text)
    {
        if (AllAscii(text.data(), text.size())) { // the common case, kept short
            marks.clear();
            searched = text;
            return;
        }
        prepareOther(text);
    }

    [[gnu::noinline]] void prepareOther(std::string_view text)
    {
        marks.clear();
        const size_t n = text.size();
        const bool utf8 = encoding->isUtf8();
        size_t i = utf8 ? ValidUtf8PrefixSlow(text) : AsciiPrefix(text.data(), n);
        if (utf8 && i == n) {
            searched = text;
            return;
        }
        escaped.assign(text.data(), i);
        while (i < n) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                const size_t run = AsciiPrefix(text.data() + i, n - i);
                escaped.append(text.data() + i, run);
                i += run;
                continue;
            }
            size_t len = 1;
            if (utf8) {
                len = CharacterLength(text, i);
                if (len == 1) {
                    AppendStray(c, escaped);
                    marks.push_back({escaped.size(), i + 1});
                } else {
                    escaped.append(text.data() + i, len);
                }
            } else {
                // Another encoding: each character as its UTF-8 form.
                const char32_t cp = encoding->decode(text, i, len);
                if (cp == TextEncoding::kStray)
                    AppendStray(c, escaped);
                else
                    AppendUtf8(cp, escaped);
                marks.push_back({escaped.size(), i + len});
            }
            i += len;
        }
        searched = escaped;
    }

    // The offset in the given text of a character boundary of the searched one.
    size_t given(size_t at) const
    {
        if (marks.empty())
            return at;
        auto it = std::upper_bound(marks.begin(), marks.end(), at,
                                   [](size_t v, const OffsetMark& m) { return v < m.searched; });
        if (it == marks.begin())
            return at;
        --it;
        return it->given + (at - it->searched);
    }

    // Returns PCRE2's result for one search of the prepared subject from `start`; >0 is a match
    // in ovector()[0..1], in offsets of the searched text.
    int match(size_t start)
    {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(searched.data());
        if (jit)
            return pcre2_jit_match(code, subject, searched.size(), start, 0, matchData, matchContext);
        return pcre2_match(code, subject, searched.size(), start, PCRE2_NO_UTF_CHECK, matchData, matchContext);
    }

    // The match data never moves, so its offsets are fetched once.
    const PCRE2_SIZE* ovector() const { return offsets; }
    const PCRE2_SIZE* offsets = nullptr;

    // Walks every match of `s` left to right, ECMAScript-style: after an empty match the search
    // resumes one character further on. Calls fn(rc, matchStart, matchEnd) for each, with
    // offsets into `s`; returns false when a search failed with an error (limit) rather than
    // ending normally.
    template <typename Fn>
    bool forEachMatch(std::string_view s, Fn&& fn)
    {
        prepare(s);
        size_t start = 0;
        const size_t n = searched.size();
        while (start <= n) {
            const int rc = match(start);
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
            fn(rc, given(ms), given(me));
            if (me == ms) {
                if (me >= n)
                    return true;
                // The searched text is valid UTF-8: the step is one whole character.
                start = me + CharacterLength(searched, me);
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
        const size_t from = given(ov[2 * k]);
        out.append(s.data() + from, given(ov[2 * k + 1]) - from);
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

Regex::Regex(std::string_view pattern, bool multiLine, const TextEncoding& encoding)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.encoding = &encoding;

    std::vector<std::uint32_t> origin;
    const std::string pcrePattern = toPcrePattern(pattern, origin, encoding);

    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    if (!cctx) {
        d.error = "not enough memory for the regular expression";
        return;
    }
    pcre2_set_compile_extra_options(cctx, PCRE2_EXTRA_ALT_BSUX);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_ANYCRLF);
    // Subjects are made valid UTF-8 before every search (stray bytes as their code points), so
    // PCRE2 need not handle invalid UTF itself.
    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX |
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
        // The offset in the rewritten pattern, mapped back to the text the user wrote.
        d.errorOffset = origin[errorOffset < origin.size() ? errorOffset : origin.size() - 1];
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
        d.prepare(subject);
        const int rc = d.match(0);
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
