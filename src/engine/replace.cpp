#include "engine/replace.h"

#include "engine/columns.h"
#include "taskdef/tasksettings.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qm {

namespace {

// How common a byte is in ordinary text, roughly; the searcher hunts for the needle's least
// common byte with memchr, so a find text such as " x" does not stop at every space.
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
// common bytes both sit at their offsets, found sixteen positions at a time with SSE2 (plain
// memchr on one byte for one-byte needles and where SSE2 is missing); a candidate is then
// compared whole. Two bytes rule out nearly every false start, so lines full of the needle's
// common letters do not slow the search down.
class LiteralSearcher {
public:
    LiteralSearcher() = default;
    explicit LiteralSearcher(std::string needle) : m_needle(std::move(needle))
    {
        const auto rank = [&](size_t i) { return kByteRank[static_cast<unsigned char>(m_needle[i])]; };
        for (size_t i = 1; i < m_needle.size(); ++i)
            if (rank(i) < rank(m_rare1))
                m_rare1 = i;
        m_rare2 = m_rare1 == 0 ? 1 : 0;
        for (size_t i = 0; i < m_needle.size(); ++i)
            if (i != m_rare1 && m_needle[i] != m_needle[m_rare1] && rank(i) < rank(m_rare2))
                m_rare2 = i;
        if (m_rare2 >= m_needle.size())
            m_rare2 = m_rare1;
    }

    bool empty() const { return m_needle.empty(); }
    size_t size() const { return m_needle.size(); }

    // The first occurrence at or after `from`, or npos.
    size_t find(std::string_view hay, size_t from) const
    {
        const size_t n = m_needle.size();
        if (hay.size() < n || from > hay.size() - n)
            return std::string_view::npos;
        if (n == 1) {
            const void* hit = std::memchr(hay.data() + from, m_needle[0], hay.size() - from);
            return hit ? static_cast<size_t>(static_cast<const char*>(hit) - hay.data())
                       : std::string_view::npos;
        }
        const size_t lastStart = hay.size() - n;
        const char* base = hay.data();
#ifdef __SSE2__
        if (lastStart - from + 1 >= 16) {
            const __m128i b1 = _mm_set1_epi8(m_needle[m_rare1]);
            const __m128i b2 = _mm_set1_epi8(m_needle[m_rare2]);
            // A block tests the starts p..p+15; its loads end at p + 15 + (n - 1) <= the end.
            const auto block = [&](size_t p, unsigned mask) -> size_t {
                const __m128i v1 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + m_rare1));
                const __m128i v2 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p + m_rare2));
                mask &= static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(v1, b1), _mm_cmpeq_epi8(v2, b2))));
                while (mask) {
                    const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
                    if (std::memcmp(base + at, m_needle.data(), n) == 0)
                        return at;
                    mask &= mask - 1;
                }
                return std::string_view::npos;
            };
            size_t p = from;
            for (; p + 15 <= lastStart; p += 16)
                if (const size_t at = block(p, 0xFFFF); at != std::string_view::npos)
                    return at;
            if (p > lastStart)
                return std::string_view::npos;
            // The last starts, in a block that overlaps the one before: skip what it tested.
            const size_t q = lastStart - 15;
            return block(q, 0xFFFFu << (p - q) & 0xFFFF);
        }
#endif
        const char rare = m_needle[m_rare1];
        const char* p = base + from + m_rare1;
        const char* end = base + lastStart + m_rare1 + 1;
        while (p < end) {
            const void* hit = std::memchr(p, rare, static_cast<size_t>(end - p));
            if (!hit)
                return std::string_view::npos;
            const char* start = static_cast<const char*>(hit) - m_rare1;
            if (start[m_rare2] == m_needle[m_rare2] && std::memcmp(start, m_needle.data(), n) == 0)
                return static_cast<size_t>(start - base);
            p = static_cast<const char*>(hit) + 1;
        }
        return std::string_view::npos;
    }

private:
    std::string m_needle;
    size_t m_rare1 = 0;
    size_t m_rare2 = 0;
};

// A growable byte buffer that never initialises what it is about to overwrite and whose appends
// inline to a capacity test and a copy.
class Scratch {
public:
    void clear() { m_size = 0; }
    std::string_view view() const { return {m_data.get(), m_size}; }

    void append(const char* p, size_t n)
    {
        if (m_capacity - m_size < n)
            grow(n);
        std::memcpy(m_data.get() + m_size, p, n);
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

struct PairReplacer::Impl {
    struct Pair {
        LiteralSearcher find;
        std::string replacement;
    };
    std::array<Pair, 4> pairs;
    int pairCount = 0; // the pairs with a find text, in order
    bool blocks = true;
    ColumnSelection columns;
    std::array<Scratch, 2> buffers;

    void replacePairs(std::string_view text, std::string& out)
    {
        // The current text is the input until some pair changes it; after that it lives in one
        // of two buffers, and each changing pair writes into the other one.
        std::string_view current = text;
        int inBuffer = -1;
        for (int k = 0; k < pairCount; ++k) {
            const Pair& pair = pairs[k];
            size_t hit = pair.find.find(current, 0);
            if (hit == std::string_view::npos)
                continue;
            Scratch& target = buffers[inBuffer == 0 ? 1 : 0];
            target.clear();
            size_t last = 0;
            const size_t n = pair.find.size();
            const char* replacement = pair.replacement.data();
            const size_t r = pair.replacement.size();
            do {
                target.append(current.data() + last, hit - last);
                target.append(replacement, r);
                last = hit + n;
                hit = pair.find.find(current, last);
            } while (hit != std::string_view::npos);
            target.append(current.data() + last, current.size() - last);
            inBuffer = inBuffer == 0 ? 1 : 0;
            current = target.view();
        }
        out.append(current);
    }
};

PairReplacer::PairReplacer(const TaskSettings& settings) : m_impl(std::make_unique<Impl>())
{
    const std::string* finds[] = {&settings.find1, &settings.find2, &settings.find3,
                                  &settings.find4};
    const std::string* replacements[] = {&settings.replace1, &settings.replace2,
                                         &settings.replace3, &settings.replace4};
    for (int k = 0; k < 4; ++k) {
        if (finds[k]->empty())
            continue;
        Impl::Pair& pair = m_impl->pairs[m_impl->pairCount++];
        pair.find = LiteralSearcher(*finds[k]);
        pair.replacement = *replacements[k];
        if (finds[k]->find_first_of("\r\n") != std::string::npos)
            m_impl->blocks = false;
    }
    m_impl->columns = ColumnSelection(settings.columnRanges);
}

PairReplacer::~PairReplacer() = default;
PairReplacer::PairReplacer(PairReplacer&&) noexcept = default;
PairReplacer& PairReplacer::operator=(PairReplacer&&) noexcept = default;

bool PairReplacer::changesNothing() const { return m_impl->pairCount == 0; }
bool PairReplacer::worksOnWholeBlocks() const { return m_impl->blocks; }

void PairReplacer::ReplacePairs(std::string_view text, std::string& out)
{
    m_impl->replacePairs(text, out);
}

void PairReplacer::ReplaceInPlace(std::string_view line, std::string& out)
{
    Impl& d = *m_impl;
    TreatColumnsInPlace(d.columns, line, out,
                        [&d](std::string_view text, const ColumnPiece&, std::string& o) {
                            d.replacePairs(text, o);
                        });
}

void PairReplacer::ReplaceTakenOut(std::string_view line, std::string& out)
{
    Impl& d = *m_impl;
    TreatColumnsTakenOut(d.columns, line, out,
                         [&d](std::string_view text, const ColumnPiece&, std::string& o) {
                             d.replacePairs(text, o);
                         });
}

std::string ReplacePairs(const TaskSettings& settings, std::string_view text)
{
    std::string out;
    PairReplacer(settings).ReplacePairs(text, out);
    return out;
}

std::string ReplaceInPlace(const TaskSettings& settings, std::string_view line)
{
    std::string out;
    PairReplacer(settings).ReplaceInPlace(line, out);
    return out;
}

std::string ReplaceTakenOut(const TaskSettings& settings, std::string_view line)
{
    std::string out;
    PairReplacer(settings).ReplaceTakenOut(line, out);
    return out;
}

} // namespace qm
