// What every fuzz target here shares: taking typed pieces off the fuzzer's bytes, and a check that
// says what differed before it stops the run (libFuzzer keeps the input that did it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

// The fuzzer's bytes, taken from the front. Past the end every piece is zero or empty, so a
// short input is still a whole case.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(reinterpret_cast<const char*>(data)), m_size(size) {}

    std::uint8_t byte()
    {
        return m_at < m_size ? static_cast<std::uint8_t>(m_data[m_at++]) : 0;
    }
    // A number from 0 to limit - 1 (limit > 0).
    std::size_t below(std::size_t limit) { return byte() % limit; }
    bool flag() { return byte() & 1; }
    // Up to `maxLength` bytes: a length byte, then that many bytes.
    std::string_view text(std::size_t maxLength)
    {
        std::size_t raw = byte();
        if (maxLength > 255)
            raw = raw << 8 | byte();
        const std::size_t want = raw % (maxLength + 1);
        const std::size_t n = want < m_size - m_at ? want : m_size - m_at;
        const std::string_view piece(m_data + m_at, n);
        m_at += n;
        return piece;
    }
    // Everything not taken yet.
    std::string_view rest()
    {
        const std::string_view piece(m_data + m_at, m_size - m_at);
        m_at = m_size;
        return piece;
    }
    bool empty() const { return m_at >= m_size; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// A copy of a text in an allocation of exactly its size, so that a read past its end is caught.
class Exact {
public:
    explicit Exact(std::string_view text) : m_data(new char[text.size()]), m_size(text.size())
    {
        if (m_size)
            std::memcpy(m_data.get(), text.data(), m_size);
    }
    std::string_view view() const { return {m_data.get(), m_size}; }
    std::span<char> span() { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size;
};

// A text with its control and non-ASCII bytes written as \xHH, for messages.
inline std::string Shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void Fail(const char* what, std::string_view expected, std::string_view got)
{
    std::fprintf(stderr, "fuzz check failed: %s\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
                 Shown(expected).c_str(), Shown(got).c_str());
    std::abort();
}

inline void Same(const char* what, std::string_view expected, std::string_view got)
{
    if (expected != got)
        Fail(what, expected, got);
}

inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
