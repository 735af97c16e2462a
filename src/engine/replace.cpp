#include "engine/replace.h"

#include "base/message.h"
#include "base/simd.h"
#include "engine/columns.h"
#include "taskdef/tasksettings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Wider blocks where the processor has them, chosen at run time; the build stays generic.
#define QM_SEARCH_AVX2 1
#endif

namespace qm {

namespace {

// How common a byte is in ordinary text, roughly. The searcher keys on the needle's two least
// common bytes, so a find text such as " x" does not stop at every space.
constexpr std::array<unsigned char, 256> makeByteRank()
{
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b)
        rank[b] = b >= 0x80 ? 40 : 10;
    for (int b = '!'; b <= '~'; ++b)
        rank[b] = 100;
    for (int b = 'A'; b <= 'Z'; ++b)
        rank[b] = 150;
    for (int b = '0'; b <= '9'; ++b)
        rank[b] = 200;
    for (int b = 'a'; b <= 'z'; ++b)
        rank[b] = 200;
    for (const char c : {'e', 't', 'a', 'o', 'i', 'n', 's', 'r', 'h', 'l'})
        rank[static_cast<unsigned char>(c)] = 230;
    for (const char c : {',', '.', '-', '\t'})
        rank[static_cast<unsigned char>(c)] = 180;
    rank[' '] = 255;
    rank['0'] = rank['1'] = 220;
    return rank;
}
constexpr std::array<unsigned char, 256> kByteRank = makeByteRank();

// A literal find text prepared once. Candidates are positions where the needle's two least
// common bytes both sit at their offsets, found 32 positions at a time with AVX2 or 16 with
// SSE2 (memchr on the rarest byte for short texts and on the portable path); a candidate is then
// compared whole. Two bytes rule out nearly every false start, and walking all occurrences of a text
// block by block costs no call per occurrence, so lines full of the needle or of its common
// letters stay fast.
class LiteralSearcher {
public:
    LiteralSearcher() = default;
    explicit LiteralSearcher(std::string needle) : m_needle(std::move(needle))
    {
        const auto rank = [&](size_t i) {
            return kByteRank[static_cast<unsigned char>(m_needle[i])];
        };
        for (size_t i = 1; i < m_needle.size(); ++i)
            if (rank(i) < rank(m_rare1))
                m_rare1 = i;
        m_rare2 = m_rare1 == 0 ? 1 : 0;
        for (size_t i = 0; i < m_needle.size(); ++i)
            if (i != m_rare1 && m_needle[i] != m_needle[m_rare1] && rank(i) < rank(m_rare2))
                m_rare2 = i;
        if (m_rare2 >= m_needle.size())
            m_rare2 = m_rare1;
        // With one or two bytes, a candidate already is an occurrence.
        m_exact = m_needle.size() <= 2;
        const size_t n = m_needle.size();
        if (n >= 8 && n <= 16) {
            m_head64 = load<uint64_t>(m_needle.data());
            m_tail64 = load<uint64_t>(m_needle.data() + n - 8);
        } else if (n >= 4 && n < 8) {
            m_head32 = load<uint32_t>(m_needle.data());
            m_tail32 = load<uint32_t>(m_needle.data() + n - 4);
        }
        const SimdPath path = ActiveSimdPath();
        m_avx2 = path == SimdPath::Avx2;
        m_sse2 = path != SimdPath::Scalar;
    }

    bool empty() const { return m_needle.empty(); }
    size_t size() const { return m_needle.size(); }

    // Calls fn(position) for every occurrence in `hay`, strictly left to right, not overlapping: fn
    // returns whether it takes the occurrence, and the next one offered starts at or after the
    // end of the last one taken. Returns the number taken.
    template <typename Fn>
    size_t forEach(std::string_view hay, Fn&& fn) const
    {
        const size_t n = m_needle.size();
        if (n == 0 || hay.size() < n)
            return 0;
        const size_t lastStart = hay.size() - n;
        const char* base = hay.data();
        size_t count = 0;
#ifdef QM_SEARCH_AVX2
        if (m_avx2 && lastStart >= 31)
            return forEachAvx2(base, lastStart, fn);
#endif
#ifdef __SSE2__
        if (m_sse2 && lastStart >= 15) {
            size_t next = 0; // the first start still allowed
            const __m128i b1 = _mm_set1_epi8(m_needle[m_rare1]);
            const __m128i b2 = _mm_set1_epi8(m_needle[m_rare2]);
            const char* r1 = base + m_rare1;
            const char* r2 = base + m_rare2;
            // A block tests the starts p..p+15; its loads end at p + 15 + (n - 1) <= the end.
            // The last block is moved back to end at lastStart, overlapping the one before.
            size_t p = 0;
            while (next <= lastStart) {
                // Starts before `offered` were offered already (the moved-back last block).
                const size_t offered = p;
                if (p + 15 > lastStart)
                    p = lastStart - 15;
                unsigned mask = candidates(r1 + p, r2 + p, b1, b2);
                const size_t from = next > offered ? next : offered;
                if (from > p)
                    mask &= 0xFFFFu << (from - p);
                while (mask) {
                    const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
                    if ((m_exact || matchesAt(base + at)) && fn(at)) {
                        ++count;
                        next = at + n;
                        if (next - p >= 16)
                            break;
                        mask &= 0xFFFFu << (next - p);
                    } else {
                        mask &= mask - 1;
                    }
                }
                if (p + 15 >= lastStart)
                    break;
                p = next > p + 16 ? next : p + 16;
            }
            return count;
        }
#endif
        const char rare = m_needle[m_rare1];
        const char* end = base + lastStart + m_rare1 + 1;
        const char* q = base + m_rare1;
        while (q < end) {
            const void* hit = std::memchr(q, rare, static_cast<size_t>(end - q));
            if (!hit)
                break;
            const char* start = static_cast<const char*>(hit) - m_rare1;
            if (start[m_rare2] == m_needle[m_rare2] && (m_exact || matchesAt(start)) &&
                fn(static_cast<size_t>(start - base))) {
                ++count;
                q = start + n + m_rare1;
            } else {
                q = static_cast<const char*>(hit) + 1;
            }
        }
        return count;
    }

private:
    // Whether the needle starts at `p` (which has at least size() bytes): short needles are
    // compared as two overlapping words, without a call.
    bool matchesAt(const char* p) const
    {
        const size_t n = m_needle.size();
        if (n <= 16 && n >= 4) {
            if (n >= 8)
                return load<uint64_t>(p) == m_head64 && load<uint64_t>(p + n - 8) == m_tail64;
            return load<uint32_t>(p) == m_head32 && load<uint32_t>(p + n - 4) == m_tail32;
        }
        return std::memcmp(p, m_needle.data(), n) == 0;
    }

    template <typename Word>
    static Word load(const char* p)
    {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

#ifdef QM_SEARCH_AVX2
    __attribute__((target("avx2"), always_inline)) static inline uint32_t
    candidates32(const char* at1, const char* at2, __m256i b1, __m256i b2)
    {
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at1));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at2));
        return static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(v1, b1), _mm256_cmpeq_epi8(v2, b2))));
    }

    // The block walk of forEach. Candidates are listed 64 starts at a time without a branch on
    // whether a block holds any (in ordinary text about one block in four does, so such a test
    // would be mispredicted about as often as there are occurrences), then checked in order.
    // Checking after listing is sound as fn only ever changes the text before `next`, and a
    // candidate is only looked at from `next` on.
    template <typename Fn>
    __attribute__((target("avx2,bmi"))) size_t forEachAvx2(const char* base, size_t lastStart,
                                                           Fn& fn) const
    {
        const size_t n = m_needle.size();
        const __m256i b1 = _mm256_set1_epi8(m_needle[m_rare1]);
        const __m256i b2 = _mm256_set1_epi8(m_needle[m_rare2]);
        const char* r1 = base + m_rare1;
        const char* r2 = base + m_rare2;
        constexpr size_t kList = 256;
        // Room for a block's 64 beyond kList.
        size_t list[kList + 64];
        size_t count = 0;
        size_t next = 0;
        size_t p = 0; // the first start not yet listed
        while (p <= lastStart) {
            size_t k = 0;
            const auto add = [&](uint64_t mask, size_t at0) __attribute__((target("avx2,bmi"))) {
                size_t* out = list + k;
                k += static_cast<size_t>(__builtin_popcountll(mask));
                // Most blocks hold none or one: one write without a test, the rest in a loop.
                *out++ = at0 + _tzcnt_u64(mask);
                for (mask = _blsr_u64(mask); mask; mask = _blsr_u64(mask))
                    *out++ = at0 + _tzcnt_u64(mask);
            };
            while (k <= kList && p + 63 <= lastStart) {
                const uint64_t low = candidates32(r1 + p, r2 + p, b1, b2);
                const uint64_t high = candidates32(r1 + p + 32, r2 + p + 32, b1, b2);
                add(low | high << 32, p);
                p += 64;
            }
            if (k <= kList && p <= lastStart) {
                // Fewer than 64 starts are left: a block of 32, and one moved back to end at
                // lastStart without the starts it shares with the blocks before.
                if (p + 31 <= lastStart) {
                    add(candidates32(r1 + p, r2 + p, b1, b2), p);
                    p += 32;
                }
                if (p <= lastStart) {
                    const size_t q = lastStart - 31;
                    add(candidates32(r1 + q, r2 + q, b1, b2) >> (p - q), p);
                    p = lastStart + 1;
                }
            }
            for (size_t i = 0; i < k; ++i) {
                const size_t at = list[i];
                if (at >= next && (m_exact || matchesAt(base + at)) && fn(at)) {
                    ++count;
                    next = at + n;
                }
            }
        }
        return count;
    }
#endif

#ifdef __SSE2__
    static unsigned candidates(const char* at1, const char* at2, __m128i b1, __m128i b2)
    {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at2));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, b1), _mm_cmpeq_epi8(v2, b2))));
    }
#endif

    std::string m_needle;
    size_t m_rare1 = 0;
    size_t m_rare2 = 0;
    bool m_exact = false;
    bool m_avx2 = false;
    bool m_sse2 = false;
    uint64_t m_head64 = 0, m_tail64 = 0;
    uint32_t m_head32 = 0, m_tail32 = 0;
};

// A growable byte buffer that never initialises what it is about to overwrite and whose appends
// inline to a capacity test and a copy.
class Scratch {
public:
    void clear() { m_size = 0; }
    std::string_view view() const { return {m_data.get(), m_size}; }
    char* data() { return m_data.get(); }

    void append(const char* p, size_t n)
    {
        if (n == 0)
            return;
        if (m_capacity - m_size < n)
            grow(n);
        std::memcpy(m_data.get() + m_size, p, n);
        m_size += n;
    }

    // Appends `n` <= 16 bytes from `p16`, which must have 16 readable bytes: one fixed-size
    // copy instead of a call.
    void appendPadded(const char* p16, size_t n)
    {
        if (m_capacity - m_size < 16)
            grow(16);
        std::memcpy(m_data.get() + m_size, p16, 16);
        m_size += n;
    }

private:
    void grow(size_t n)
    {
        size_t capacity = m_capacity ? m_capacity * 2 : 256;
        while (capacity - m_size < n)
            capacity *= 2;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace

// Where characters start in a text, asked in increasing order of position: for a find text
// that could otherwise match inside a character. In UTF-8 a position is told from the few bytes
// before it; in the other multi-byte encodings the text is stepped through from its start (a
// text handed over always starts at a character: a line, a block of lines, a column range).
class Boundaries {
public:
    Boundaries(std::string_view text, const TextEncoding& encoding) : m_text(text), m_encoding(encoding) {}

    // Whether an occurrence of n bytes at `at` starts and ends where characters do.
    bool fits(std::size_t at, std::size_t n, bool checkStart, bool checkEnd)
    {
        if (checkStart && !starts(at))
            return false;
        if (!checkEnd)
            return true;
        if (m_encoding.isUtf8())
            return utf8Starts(at + n);
        // From `at` (a character start), step over the occurrence.
        std::size_t pos = at;
        while (pos < at + n)
            pos += m_encoding.characterLength(m_text, pos);
        return pos == at + n;
    }

    // The occurrence of n bytes at `at` is taken, and may now be overwritten where it stands:
    // its last bytes as they were are kept, since whether a later position starts a character is
    // told from the text the pair scans, not from what it made of it (UTF-8 looks back up to
    // three bytes). Later positions are stepped to from its end.
    void taken(std::size_t at, std::size_t n)
    {
        const std::size_t end = at + n;
        char kept[3];
        for (std::size_t i = 0; i < 3; ++i)
            kept[i] = end >= 3 - i ? byteAt(end - 3 + i) : 0;
        std::memcpy(m_kept, kept, sizeof kept);
        m_keptEnd = end;
        m_cursor = end;
    }

private:
    bool starts(std::size_t at)
    {
        if (m_encoding.isUtf8())
            return utf8Starts(at);
        if (m_encoding.longestCharacter() == 2) {
            // A byte that cannot begin a two-byte character ends the character it is in, so the
            // text can be stepped through from just after the nearest such byte before `at`.
            std::size_t from = at;
            while (from > m_cursor && m_encoding.mayLead(static_cast<unsigned char>(m_text[from - 1])))
                --from;
            if (from > m_cursor)
                m_cursor = from;
        }
        while (m_cursor < at) {
            if (static_cast<unsigned char>(m_text[m_cursor]) < 0x80) {
                m_cursor += AsciiPrefix(m_text.data() + m_cursor, at - m_cursor);
                continue;
            }
            m_cursor += m_encoding.characterLength(m_text, m_cursor);
        }
        return m_cursor == at;
    }

    // The byte at `pos` as the pair found it: the three before the end of the last occurrence
    // taken are the kept ones (no position further back is asked for).
    char byteAt(std::size_t pos) const
    {
        if (pos < m_keptEnd && pos + 3 >= m_keptEnd)
            return m_kept[pos + 3 - m_keptEnd];
        return m_text[pos];
    }

    // A continuation byte is a character's start only when no valid sequence that begins up to
    // three bytes before takes it in.
    bool utf8Starts(std::size_t at) const
    {
        if (at == 0 || at >= m_text.size() || !IsContinuation(static_cast<unsigned char>(m_text[at])))
            return true;
        for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
            const std::size_t q = at - back;
            if (IsContinuation(static_cast<unsigned char>(byteAt(q))))
                continue;
            if (q >= m_keptEnd) // nothing of the last occurrence taken: as it stands
                return CharacterLength(m_text, q) <= back;
            char head[4];
            const std::size_t n = std::min<std::size_t>(4, m_text.size() - q);
            for (std::size_t i = 0; i < n; ++i)
                head[i] = byteAt(q + i);
            return CharacterLength(std::string_view(head, n), 0) <= back;
        }
        return true;
    }

    std::string_view m_text;
    const TextEncoding& m_encoding;
    std::size_t m_cursor = 0; // a character start at or before every position still asked
    char m_kept[3] = {};      // the bytes before m_keptEnd as they were
    std::size_t m_keptEnd = 0;
};

struct PairReplacer::Impl {
    struct Pair {
        LiteralSearcher find;
        std::string replacement;
        // The replacement again with room to be copied as 16 bytes, when it fits.
        std::array<char, 16> padded{};
        bool small = false;
        bool sameLength = false;
        // Whether an occurrence may start or end inside a character of the file, so each
        // candidate is checked (never for a find text of whole characters in UTF-8 or a
        // single-byte encoding).
        bool checkStart = false;
        bool checkEnd = false;
        bool checked() const { return checkStart || checkEnd; }
    };
    std::array<Pair, 4> pairs;
    int pairCount = 0; // the pairs with a find text, in order
    bool blocks = true;
    std::array<Scratch, 2> buffers;
    const TextEncoding* encoding = &Utf8Encoding();
    std::string problem;

    // forEach over the occurrences that lie on character boundaries.
    template <typename Fn>
    size_t forEachOccurrence(const Pair& pair, std::string_view text, Fn&& fn) const
    {
        if (!pair.checked())
            return pair.find.forEach(text, fn);
        Boundaries bounds(text, *encoding);
        const size_t n = pair.find.size();
        return pair.find.forEach(text, [&](size_t at) {
            if (!bounds.fits(at, n, pair.checkStart, pair.checkEnd))
                return false;
            bounds.taken(at, n); // before fn, which may change the occurrence where it stands
            return fn(at);
        });
    }

    // Overwrites n bytes at `to` with the same number from `from`; short lengths as two
    // overlapping words, without a call.
    static void overwrite(char* to, const char* from, size_t n)
    {
        const auto pair = [&](auto word) {
            decltype(word) head, tail;
            std::memcpy(&head, from, sizeof head);
            std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
        };
        if (n >= 8 && n <= 16)
            pair(uint64_t());
        else if (n >= 4 && n < 8)
            pair(uint32_t());
        else if (n >= 2 && n < 4)
            pair(uint16_t());
        else
            std::memcpy(to, from, n);
    }

    // Returns the number of replacements.
    size_t replacePairs(std::string_view text, std::string& out)
    {
        // The current text is the input until some pair changes it; after that it lives in one
        // of two buffers, and each changing pair writes into the other one. The last pair
        // writes straight into `out`, which the caller owns. A pair whose replacement is as
        // long as its find text overwrites its occurrences where they stand instead: its scan
        // only ever reads at and after the end of the last occurrence it replaced.
        std::string_view current = text;
        int inBuffer = -1;
        size_t count = 0;
        for (int k = 0; k < pairCount; ++k) {
            const Pair& pair = pairs[k];
            const bool last = k == pairCount - 1;
            if (pair.sameLength) {
                // The first occurrence makes a copy to overwrite, unless the text is already
                // one of ours.
                char* target = inBuffer >= 0 ? buffers[inBuffer].data() : nullptr;
                bool inOut = false;
                const char* replacement = pair.replacement.data();
                const size_t n = pair.find.size();
                const size_t found = forEachOccurrence(pair, current, [&](size_t at) {
                    if (!target) {
                        if (last) {
                            const size_t base = out.size();
                            out.append(current);
                            target = out.data() + base;
                            inOut = true;
                        } else {
                            buffers[0].clear();
                            buffers[0].append(current.data(), current.size());
                            target = buffers[0].data();
                        }
                    }
                    overwrite(target + at, replacement, n);
                    return true;
                });
                if (found == 0)
                    continue;
                count += found;
                if (inOut)
                    return count;
                if (inBuffer < 0) {
                    inBuffer = 0;
                    current = buffers[0].view();
                }
                continue;
            }
            if (last) {
                size_t copied = 0;
                const size_t n = pair.find.size();
                const size_t found = forEachOccurrence(pair, current, [&](size_t at) {
                    out.append(current.data() + copied, at - copied);
                    out.append(pair.replacement);
                    copied = at + n;
                    return true;
                });
                if (found == 0)
                    continue;
                out.append(current.data() + copied, current.size() - copied);
                return count + found;
            }
            Scratch& scratch = buffers[inBuffer == 0 ? 1 : 0];
            const size_t found = replaceIntoScratch(pair, current, scratch);
            if (found == 0)
                continue;
            count += found;
            inBuffer = inBuffer == 0 ? 1 : 0;
            current = scratch.view();
        }
        out.append(current);
        return count;
    }

    // Writes `current` into `scratch` with every occurrence of a pair that changes lengths
    // replaced. Returns the number of occurrences; with none, `scratch` is of no use.
    size_t replaceIntoScratch(const Pair& pair, std::string_view current, Scratch& scratch) const
    {
        scratch.clear();
        size_t copied = 0;
        const size_t n = pair.find.size();
        const char* replacement = pair.replacement.data();
        const size_t r = pair.replacement.size();
        const size_t found = pair.small ? forEachOccurrence(pair, current, [&](size_t at) {
                  scratch.append(current.data() + copied, at - copied);
                  scratch.appendPadded(pair.padded.data(), r);
                  copied = at + n;
                  return true;
              })
            : forEachOccurrence(pair, current, [&](size_t at) {
                  scratch.append(current.data() + copied, at - copied);
                  scratch.append(replacement, r);
                  copied = at + n;
                  return true;
              });
        if (found != 0)
            scratch.append(current.data() + copied, current.size() - copied);
        return found;
    }

    // The same pairs on a text that may be changed where it stands. The current text is always
    // writable here, so a pair that keeps lengths overwrites its occurrences without any copy;
    // a pair that changes lengths writes into the buffer the current text is not in. `count`
    // receives the number of replacements.
    std::string_view replaceWhereItStands(std::span<char> text, size_t& count)
    {
        std::string_view current(text.data(), text.size());
        char* writable = text.data();
        int inBuffer = -1;
        count = 0;
        for (int k = 0; k < pairCount; ++k) {
            const Pair& pair = pairs[k];
            const size_t n = pair.find.size();
            const char* replacement = pair.replacement.data();
            if (pair.sameLength) {
                count += forEachOccurrence(pair, current, [&](size_t at) {
                    overwrite(writable + at, replacement, n);
                    return true;
                });
                continue;
            }
            Scratch& scratch = buffers[inBuffer == 0 ? 1 : 0];
            const size_t found = replaceIntoScratch(pair, current, scratch);
            if (found == 0)
                continue;
            count += found;
            inBuffer = inBuffer == 0 ? 1 : 0;
            current = scratch.view();
            writable = scratch.data();
        }
        return current;
    }
};

namespace {

// Whether occurrences of `find` (bytes of `encoding`) must be checked to start, and to end, where
// characters of the text start.
void NeedsChecks(std::string_view find, const TextEncoding& encoding, bool& checkStart, bool& checkEnd)
{
    checkStart = checkEnd = false;
    if (find.empty() || encoding.kind() == TextEncoding::Kind::SingleByte)
        return;
    // UTF-8 finds its characters anywhere by their bytes: only a find text that is not UTF-8
    // through and through can start or end inside one.
    if (encoding.isUtf8() && ValidUtf8Prefix(find) == find.size())
        return;
    checkStart = !encoding.alwaysStarts(static_cast<unsigned char>(find[0]));
    // The end can fall inside a character only when one of the last bytes could begin one.
    for (std::size_t back = 1; back <= 3 && back <= find.size(); ++back)
        if (static_cast<unsigned char>(find[find.size() - back]) >= 0x80)
            checkEnd = true;
}

} // namespace

PairReplacer::PairReplacer(const TaskSettings& settings, const TextForm& form) : m_impl(std::make_unique<Impl>())
{
    const std::string* finds[] = {&settings.find1, &settings.find2, &settings.find3,
                                  &settings.find4};
    const std::string* replacements[] = {&settings.replace1, &settings.replace2,
                                         &settings.replace3, &settings.replace4};
    m_impl->encoding = form.encoding;
    for (int k = 0; k < 4; ++k) {
        // A pair that puts back what it finds changes nothing, and is left out.
        if (finds[k]->empty() || *finds[k] == *replacements[k])
            continue;
        std::string find, replacement, missing;
        const bool findOk = TextInForm(*finds[k], form, find, missing);
        if (!findOk || !TextInForm(*replacements[k], form, replacement, missing)) {
            m_impl->problem = Quoted(missing) + " of " + (findOk ? "replace" : "find") + " text "
                + std::to_string(k + 1) + " cannot be written in " + form.encodingName();
            m_impl->pairCount = 0;
            return;
        }
        Impl::Pair& pair = m_impl->pairs[m_impl->pairCount++];
        NeedsChecks(find, *form.encoding, pair.checkStart, pair.checkEnd);
        pair.sameLength = replacement.size() == find.size();
        if (find.find_first_of("\r\n") != std::string::npos)
            m_impl->blocks = false;
        pair.find = LiteralSearcher(std::move(find));
        pair.replacement = std::move(replacement);
        pair.small = pair.replacement.size() <= pair.padded.size();
        if (pair.small)
            std::memcpy(pair.padded.data(), pair.replacement.data(), pair.replacement.size());
    }
}

PairReplacer::~PairReplacer() = default;
PairReplacer::PairReplacer(PairReplacer&&) noexcept = default;
PairReplacer& PairReplacer::operator=(PairReplacer&&) noexcept = default;

bool PairReplacer::ok() const { return m_impl->problem.empty(); }
const std::string& PairReplacer::problem() const { return m_impl->problem; }
bool PairReplacer::changesNothing() const { return m_impl->pairCount == 0; }
bool PairReplacer::worksOnWholeBlocks() const { return m_impl->blocks; }

std::size_t PairReplacer::ReplacePairs(std::string_view text, std::string& out)
{
    return m_impl->replacePairs(text, out);
}

std::string_view PairReplacer::ReplacePairs(std::span<char> text)
{
    std::size_t count = 0;
    return m_impl->replaceWhereItStands(text, count);
}

std::string_view PairReplacer::ReplacePairs(std::span<char> text, std::size_t& replacements)
{
    return m_impl->replaceWhereItStands(text, replacements);
}

bool PairReplacer::streams() const
{
    for (int k = 0; k < m_impl->pairCount; ++k)
        if (m_impl->pairs[k].checked())
            return false;
    return true;
}

PairReplacer::Stream::Stream(const PairReplacer& replacer)
    : m_impl(*replacer.m_impl), m_pending(static_cast<std::size_t>(replacer.m_impl->pairCount)),
      m_out(static_cast<std::size_t>(replacer.m_impl->pairCount))
{
}

PairReplacer::Stream::~Stream() = default;

void PairReplacer::Stream::feed(std::string_view piece, const Emit& emit)
{
    pass(0, piece, false, emit);
}

std::size_t PairReplacer::Stream::finish(const Emit& emit)
{
    pass(0, {}, true, emit);
    return m_count;
}

// Pair `stage` takes `bytes` behind what it holds back. An occurrence that lies wholly in what it
// has is final whatever follows: scanning left to right from the same place, nothing that comes
// later can make an occurrence start before it. So everything up to the last occurrence taken,
// and all but the last (length - 1) bytes, go on to the next pair.
void PairReplacer::Stream::pass(std::size_t stage, std::string_view bytes, bool last, const Emit& emit)
{
    if (stage == m_pending.size()) {
        if (!bytes.empty())
            emit(bytes);
        return;
    }
    const Impl::Pair& pair = m_impl.pairs[stage];
    std::string& pending = m_pending[stage];
    std::string& out = m_out[stage];
    pending.append(bytes);
    const std::size_t n = pair.find.size();
    out.clear();
    std::size_t copied = 0;
    m_count += pair.find.forEach(pending, [&](std::size_t at) {
        out.append(pending, copied, at - copied);
        out.append(pair.replacement);
        copied = at + n;
        return true;
    });
    const std::size_t keep = last ? 0 : std::min(pending.size() - copied, n - 1);
    out.append(pending, copied, pending.size() - copied - keep);
    pending.erase(0, pending.size() - keep);
    pass(stage + 1, out, last, emit);
}

std::size_t PairReplacer::ReplaceInPlace(const ColumnSelection& columns, std::string_view line, std::string& out)
{
    Impl& d = *m_impl;
    std::size_t count = 0;
    TreatColumnsInPlace(
        columns, line, out,
        [&](std::string_view text, const ColumnPiece&, std::string& o) { count += d.replacePairs(text, o); },
        *d.encoding);
    return count;
}

std::size_t PairReplacer::ReplaceTakenOut(const ColumnSelection& columns, std::string_view line, std::string& out)
{
    Impl& d = *m_impl;
    std::size_t count = 0;
    TreatColumnsTakenOut(
        columns, line, out,
        [&](std::string_view text, const ColumnPiece&, std::string& o) { count += d.replacePairs(text, o); },
        *d.encoding);
    return count;
}

} // namespace qm
