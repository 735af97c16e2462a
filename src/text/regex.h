// The regular-expression service: ECMAScript-style patterns matched by PCRE2 over raw bytes.
//
// Patterns and subjects are byte strings. UTF-8 sequences are matched as characters; a byte
// that is not part of one is never an error: it is a character of its own, which `.`, a
// negated class such as [^ ] or \S, and the same stray byte in the pattern match (as one of the
// private-use code points U+10FF80..U+10FFFF, which such a byte stands for while matching), and
// it is kept in the text byte for byte. Matching is case-sensitive and always global (every
// match, left to right, not overlapping). `^` and `$` refer to the whole subject unless the
// object is multi-line.
//
// The syntax is ECMAScript's: an escaped letter without a meaning there (\q, and the library's
// own \h \A \Z \z \G \K \Q \E \N \X \C \e \a \R \p ...) is the letter itself.
//
// Errors are values: a pattern that does not compile still gives an object; ok() is false and
// error()/errorOffset() say why. Operations on such an object report RegexStatus::Invalid and
// leave the text unchanged. A search that backtracks without end is cut off by a match limit
// and reports RegexStatus::Limit, again with the text unchanged.
//
// One object is meant to be compiled once and used for many lines: it owns its match data, so
// the operations allocate nothing per call beyond what the caller's output string needs. For
// the same reason an object must not be used by two threads at once.
#pragma once

#include "base/encoding.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The outcome of one operation on one text; cheap to return per line.
enum class RegexStatus : unsigned char {
    Ok,      // the operation ran to its end (whether or not anything matched)
    Limit,   // the match/depth/stack limit stopped a search: the result is the text unchanged
    Invalid, // the pattern did not compile: the result is the text unchanged
};

// One match found by Execute. `Value` points into the subject given to Execute.
struct RegexMatch {
    std::size_t FirstIndex = 0; // byte offset of the match in the subject
    std::string_view Value;     // the matched text
};

class Regex {
public:
    // Compiles `pattern` (Unicode, UTF-8). With `multiLine`, `^` and `$` also match at line
    // breaks (CR, LF or CR LF) inside the subject. Subjects are texts of `encoding`, matched by
    // their characters; a byte of the pattern that is no UTF-8 is read as a character of
    // `encoding` where it makes one (a settings file may hold that encoding's bytes).
    explicit Regex(std::string_view pattern, bool multiLine = false,
                   const TextEncoding& encoding = Utf8Encoding());
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool ok() const;
    // PCRE2's message for a pattern that did not compile ("missing closing parenthesis"); empty
    // when ok().
    const std::string& error() const;
    // The byte offset in the pattern where compilation failed; 0 when ok().
    std::size_t errorOffset() const;
    // Number of capturing groups; 0 for an invalid pattern.
    int groupCount() const;

    // Appends to `out` the subject with every match replaced by `replacement`, matches taken
    // left to right without overlap. An empty match replaces the empty text at its position and
    // the search goes on one character further (x* on "abc" with "-" gives "-a-b-c-").
    // The replacement uses the ECMAScript forms: $1..$99 (a group's text; an unset group gives
    // nothing), $& (the match), $` (the text before it), $' (the text after it), $$ (one $).
    // A $ form that does not apply ($0, $7 without a group 7, a lone $) stays literal.
    // Unless the result is Ok, `out` receives the subject unchanged. `subject` must not point
    // into `out`.
    RegexStatus Replace(std::string_view subject, std::string_view replacement, std::string& out);

    // Convenience form that returns the result; a status other than Ok gives the subject.
    std::string Replace(std::string_view subject, std::string_view replacement);

    // True when the subject holds at least one match. `status`, when given, tells whether the
    // answer is sound: with Limit or Invalid the answer is false.
    bool Test(std::string_view subject, RegexStatus* status = nullptr);

    // Replaces `matches` with every match of the subject, in order of position, stepping over
    // empty matches as Replace does. The vector's capacity is reused between calls. Unless the
    // result is Ok, `matches` is left empty.
    RegexStatus Execute(std::string_view subject, std::vector<RegexMatch>& matches);

    // Appends the text of every match (found as Execute finds them), each followed by
    // `separator`, and sets `count` to the number of matches; keeps no list, so a long line with
    // many matches costs no memory beyond the output. Unless the result is Ok, nothing is
    // appended and `count` is 0.
    RegexStatus AppendMatches(std::string_view subject, std::string_view separator,
                              std::string& out, std::size_t& count);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole-text rewrite the range tidy uses: compiles a fixed `pattern` (multi-line unless
// told otherwise), replaces every match in `text` by `replacement` and returns the result. For
// an invalid pattern or a search cut off by the limit the text comes back unchanged. Compiles
// on every call: meant for short texts and a handful of calls, not for lines of a file.
std::string RegexReplaceAll(std::string_view text, std::string_view pattern,
                            std::string_view replacement, bool multiLine = true);

} // namespace qm
