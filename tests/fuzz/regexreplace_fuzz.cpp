// libFuzzer: -max_len=400 -dict=regexreplace_fuzz.dict
// Replacement texts ($1..$99, $&, $`, $', $$ and every $ that is none of them) against the
// ECMAScript substitution steps written out one by one, over matches found here with PCRE2
// called directly. Patterns are plain ASCII without escapes (a fixed list, or the fuzzer's own
// from a small alphabet) and subjects are ASCII, so the matches do not depend on how the service
// treats escapes or bytes that are not UTF-8; what is checked is how a replacement is put
// together, where the search resumes after an empty match, and the match lists.
#include "fuzzinput.h"
#include "text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kPatterns[] = {
    "b", "x*", "[ab]+", "^a", "b$", "", "(a)", "(a)|b", "(x*)", "([0-9]+)", "(a)(b)?", "(a|(b))",
    "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)?", "((a)|(b))+", "(.)(.)?",
};

struct Match {
    std::size_t start, end;
    std::vector<std::pair<bool, std::string>> groups; // set, text; index 0 is group 1
};

// Every match left to right; after an empty match the search goes on one character further.
bool FindAll(std::string_view pattern, bool multiLine, std::string_view subject, std::vector<Match>& matches,
             int& groupCount)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    options |= multiLine ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &offset, context);
    pcre2_compile_context_free(context);
    if (!code)
        return false;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount = int(captures);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    std::size_t start = 0;
    bool ok = true;
    while (start <= subject.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                                   data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            ok = false;
            break;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        Match m{ov[0], ov[1], {}};
        for (int g = 1; g <= groupCount; ++g) {
            const bool set = g < rc && ov[2 * g] != PCRE2_UNSET;
            m.groups.push_back({set, set ? std::string(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])) : ""});
        }
        matches.push_back(m);
        if (m.end == m.start) {
            if (m.end >= subject.size())
                break;
            start = m.end + 1;
        } else {
            start = m.end;
        }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return ok;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The substitution of one match, step by step as ECMAScript's GetSubstitution reads its template.
std::string Substitution(std::string_view t, std::string_view subject, const Match& m, int groupCount)
{
    std::string out;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '$' || i + 1 == t.size()) {
            out += t[i++];
            continue;
        }
        const char c = t[i + 1];
        if (c == '$') {
            out += '$';
            i += 2;
        } else if (c == '&') {
            out += subject.substr(m.start, m.end - m.start);
            i += 2;
        } else if (c == '`') {
            out += subject.substr(0, m.start);
            i += 2;
        } else if (c == '\'') {
            out += subject.substr(m.end);
            i += 2;
        } else if (IsDigit(c)) {
            std::size_t digitCount = i + 2 < t.size() && IsDigit(t[i + 2]) ? 2 : 1;
            int index = digitCount == 2 ? (c - '0') * 10 + (t[i + 2] - '0') : c - '0';
            if (index > groupCount && digitCount == 2) {
                digitCount = 1;
                index = c - '0';
            }
            if (index >= 1 && index <= groupCount)
                out += m.groups[std::size_t(index - 1)].second;
            else
                out += t.substr(i, 1 + digitCount);
            i += 1 + digitCount;
        } else {
            out += '$';
            i += 1;
        }
    }
    return out;
}

// Bytes taken into a small alphabet, so that matches are common.
std::string Alphabet(std::string_view raw, std::string_view letters)
{
    std::string out;
    for (const char c : raw)
        out += letters[static_cast<unsigned char>(c) % letters.size()];
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t shape = in.byte();
    const bool multiLine = shape & 1;
    std::string pattern;
    if (shape & 2)
        pattern = Alphabet(in.text(16), "abx0()|*+?^$.[]{},");
    else
        pattern = kPatterns[in.below(std::size(kPatterns))];
    // The template as the fuzzer wrote it, $ and digits included.
    const std::string replacement(in.text(40));
    const std::string subject = Alphabet(in.rest(), "aabbcdefghijklx01 \r\n");

    std::vector<Match> matches;
    int groupCount = 0;
    if (!FindAll(pattern, multiLine, subject, matches, groupCount))
        return 0; // no pattern, or a search that gave up: not what is tested here

    qm::Regex regex(pattern, multiLine);
    fuzz::Check(regex.ok(), "a pattern PCRE2 compiles compiles in the service");
    fuzz::Check(regex.groupCount() == groupCount, "the number of groups");

    std::string expected = "kept", last;
    std::size_t copied = 0;
    for (const Match& m : matches) {
        expected += subject.substr(copied, m.start - copied);
        expected += Substitution(replacement, subject, m, groupCount);
        copied = m.end;
    }
    expected += subject.substr(copied);
    std::string out = "kept";
    const qm::RegexStatus status = regex.Replace(fuzz::Exact(subject).view(), replacement, out);
    if (status == qm::RegexStatus::Limit) {
        fuzz::Same("a search that gave up leaves the text", "kept" + subject, out);
        return 0;
    }
    fuzz::Same(("replacing /" + pattern + "/ by \"" + replacement + "\"").c_str(), expected, out);

    std::vector<qm::RegexMatch> found;
    fuzz::Check(regex.Execute(subject, found) == qm::RegexStatus::Ok, "the match list");
    fuzz::Check(found.size() == matches.size(), "the number of matches");
    std::string listed, expectedList;
    for (std::size_t k = 0; k < found.size(); ++k) {
        fuzz::Check(found[k].FirstIndex == matches[k].start, "where a match starts");
        fuzz::Same("a match", subject.substr(matches[k].start, matches[k].end - matches[k].start), found[k].Value);
        expectedList += std::string(found[k].Value) + "; ";
    }
    std::size_t count = 0;
    fuzz::Check(regex.AppendMatches(subject, "; ", listed, count) == qm::RegexStatus::Ok, "the matches appended");
    fuzz::Check(count == matches.size(), "the number of matches appended");
    fuzz::Same("the matches appended", expectedList, listed);
    return 0;
}
