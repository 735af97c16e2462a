// SPDX-License-Identifier: MIT
#include "base/json.h"

#include <limits>

namespace qm {

// A linear search in the order the members were read. Null also results for a value that is not an
// object, since it has no members. The pointer is good only until `members` changes.
const JsonValue* JsonValue::find(std::string_view key) const
{
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

// Bytes of 0x80 and more pass unchanged, so UTF-8 text stays as it is. Line ends inside the text
// become escapes, which keeps a quoted string on one line.
std::string JsonQuoted(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // character below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

namespace {

// A recursive descent parser over one text. m_at is the next unread byte; each reading method
// starts there, moves it past what it accepts, and returns false once fail has recorded a message.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    bool parse(JsonValue& value, std::string& error)
    {
        // Nesting deeper than any record could be is refused rather than followed.
        if (!valueAt(value, 0) || !expectEnd()) {
            error = m_error;
            return false;
        }
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement. The first message is
    // kept, as it is the one nearest the cause.
    bool fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = what + " at byte " + std::to_string(m_at);
        return false;
    }
    void skipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t'
                                        || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool expectEnd()
    {
        // One value and one line end: a text cut anywhere, even just before its last line end,
        // is not a whole record.
        if (m_at + 1 != m_text.size() || m_text[m_at] != '\n')
            return fail(m_at >= m_text.size() ? "the text ends early" : "unexpected text after the record");
        return true;
    }
    // A word that would run past the end counts as cut text: "tru" ends early, while "trux" has an
    // unexpected character.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return fail(m_at + word.size() > m_text.size() ? "the text ends early" : "unexpected character");
        m_at += word.size();
        return true;
    }

    bool valueAt(JsonValue& value, int depth)
    {
        // Bounds the recursion and so the stack. The outermost value has depth 0, so 33 nested
        // arrays are accepted, and a value inside the 33rd is refused.
        if (depth > 32)
            return fail("nesting too deep");
        skipBlanks();
        if (m_at >= m_text.size())
            return fail("the text ends early");
        const char c = m_text[m_at];
        if (c == '{')
            return object(value, depth);
        if (c == '[')
            return array(value, depth);
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return string(value.text);
        }
        if (c == 't' || c == 'f') {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.kind = JsonValue::Kind::Null;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(value);
        return fail("unexpected character");
    }

    bool number(JsonValue& value)
    {
        value.kind = JsonValue::Kind::Number;
        const bool negative = m_text[m_at] == '-';
        if (negative)
            ++m_at;
        // Taken after the sign, so that a lone "-" has no digits and a leading zero is noticed in
        // "-07" too.
        const std::size_t start = m_at;
        std::uint64_t magnitude = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            const unsigned digit = static_cast<unsigned>(m_text[m_at] - '0');
            // Tested before multiplying, so the sum cannot overflow. With magnitude
            // 922337203685477580, a 7 still fits and gives the largest int64, but an 8 lowers the
            // limit to ...579 and is refused. The same bound holds for negative numbers, so the
            // smallest int64 is refused.
            if (magnitude > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
                return fail("number out of range");
            magnitude = magnitude * 10 + digit;
            ++m_at;
        }
        if (m_at == start)
            return fail(m_at >= m_text.size() ? "the text ends early" : "digit expected");
        // "0" alone passes, "007" does not.
        if (m_at - start > 1 && m_text[start] == '0')
            return fail("leading zero");
        if (m_at < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == 'e' || m_text[m_at] == 'E'))
            return fail("only whole numbers are expected");
        value.number = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Appends to `out`, so callers pass an empty string. m_at must stand on the opening quote and
    // ends just past the closing one.
    bool string(std::string& out)
    {
        ++m_at; // the opening quote
        for (;;) {
            if (m_at >= m_text.size())
                return fail("the text ends early");
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // Control characters must come escaped, as JsonQuoted writes them.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return fail("the text ends early");
            const char e = m_text[m_at++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (m_at + 4 > m_text.size())
                    return fail("the text ends early");
                // m_at stays on the first hex digit until the escape is accepted, so an error
                // gives that position. For 001f, code goes 0, 0, 1, 31.
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_text[m_at + i]);
                    if (d < 0)
                        return fail("bad \\u escape");
                    code = code * 16 + d;
                }
                // The writer escapes only control characters.
                if (code >= 0x20)
                    return fail("unexpected \\u escape");
                m_at += 4;
                out += static_cast<char>(code);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
    }

    bool array(JsonValue& value, int depth)
    {
        value.kind = JsonValue::Kind::Array;
        ++m_at;
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            // The element is added first and filled in place. The reference stays valid because
            // the nested call grows only that element's own lists. After a comma a value is
            // required, so "[1,]" fails on the bracket.
            if (!valueAt(value.items.emplace_back(), depth + 1))
                return false;
            skipBlanks();
            if (m_at >= m_text.size())
                return fail("the text ends early");
            const char c = m_text[m_at++];
            if (c == ']')
                return true;
            if (c != ',')
                return fail("',' or ']' expected");
        }
    }

    bool object(JsonValue& value, int depth)
    {
        value.kind = JsonValue::Kind::Object;
        ++m_at;
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (m_at >= m_text.size())
                return fail("the text ends early");
            // Also refuses a comma before the closing brace, as in {"a":1,}.
            if (m_text[m_at] != '"')
                return fail("a name expected");
            std::string name;
            if (!string(name))
                return false;
            // Compared after escapes are decoded, so two spellings of one name count as the same.
            // Refusing repeats means find has one possible answer.
            if (value.find(name))
                return fail("the name \"" + name + "\" given twice");
            skipBlanks();
            if (m_at >= m_text.size())
                return fail("the text ends early");
            if (m_text[m_at++] != ':')
                return fail("':' expected");
            auto& member = value.members.emplace_back(JsonMember{std::move(name), JsonValue{}});
            if (!valueAt(member.value, depth + 1))
                return false;
            skipBlanks();
            if (m_at >= m_text.size())
                return fail("the text ends early");
            const char c = m_text[m_at++];
            if (c == '}')
                return true;
            if (c != ',')
                return fail("',' or '}' expected");
        }
    }

    // A view, so the text must outlive the parser.
    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
};

} // namespace

bool ParseJson(std::string_view text, JsonValue& value, std::string& error)
{
    // The parser appends to items, members and text, so leftovers of an earlier call must go
    // first. On failure `value` may hold the part read so far.
    value = JsonValue{};
    return Parser(text).parse(value, error);
}

} // namespace qm
