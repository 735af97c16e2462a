#include "engine/replace.h"

#include "taskdef/tasksettings.h"

#include <cstring>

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

// A literal find text prepared once: memchr on its rarest byte, then a compare of the whole.
class LiteralSearcher {
public:
    LiteralSearcher() = default;
    explicit LiteralSearcher(std::string needle) : m_needle(std::move(needle))
    {
        for (size_t i = 0; i < m_needle.size(); ++i)
            if (kByteRank[static_cast<unsigned char>(m_needle[i])] <
                kByteRank[static_cast<unsigned char>(m_needle[m_rare])])
                m_rare = i;
        if (!m_needle.empty())
            m_rareByte = m_needle[m_rare];
    }

    bool empty() const { return m_needle.empty(); }
    size_t size() const { return m_needle.size(); }

    // The first occurrence at or after `from`, or npos.
    size_t find(std::string_view hay, size_t from) const
    {
        const size_t n = m_needle.size();
        if (hay.size() < n || from > hay.size() - n)
            return std::string_view::npos;
        const char* base = hay.data();
        // Candidates for the rare byte lie in [from + rare, last start + rare].
        const char* p = base + from + m_rare;
        const char* end = base + (hay.size() - n) + m_rare + 1;
        while (p < end) {
            const void* hit = std::memchr(p, m_rareByte, static_cast<size_t>(end - p));
            if (!hit)
                return std::string_view::npos;
            const char* start = static_cast<const char*>(hit) - m_rare;
            if (std::memcmp(start, m_needle.data(), n) == 0)
                return static_cast<size_t>(start - base);
            p = static_cast<const char*>(hit) + 1;
        }
        return std::string_view::npos;
    }

private:
    std::string m_needle;
    size_t m_rare = 0;
    char m_rareByte = 0;
};

} // namespace

struct PairReplacer::Impl {
    struct Pair {
        LiteralSearcher find;
        std::string replacement;
    };
    std::array<Pair, 4> pairs;
    int pairCount = 0; // the pairs with a find text, in order
    std::string columnRanges;
    std::array<std::string, 2> buffers;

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
            std::string& target = buffers[inBuffer == 0 ? 1 : 0];
            target.clear();
            size_t last = 0;
            const size_t n = pair.find.size();
            do {
                target.append(current.data() + last, hit - last);
                target.append(pair.replacement);
                last = hit + n;
                hit = pair.find.find(current, last);
            } while (hit != std::string_view::npos);
            target.append(current.data() + last, current.size() - last);
            inBuffer = inBuffer == 0 ? 1 : 0;
            current = target;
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
    }
    m_impl->columnRanges = settings.columnRanges;
}

PairReplacer::~PairReplacer() = default;
PairReplacer::PairReplacer(PairReplacer&&) noexcept = default;
PairReplacer& PairReplacer::operator=(PairReplacer&&) noexcept = default;

bool PairReplacer::changesNothing() const { return m_impl->pairCount == 0; }

void PairReplacer::ReplacePairs(std::string_view text, std::string& out)
{
    m_impl->replacePairs(text, out);
}

void PairReplacer::ReplaceInPlace(std::string_view line, std::string& out)
{
    // TODO(columns): use the shared column treatment once it lands.
    m_impl->replacePairs(line, out);
}

void PairReplacer::ReplaceTakenOut(std::string_view line, std::string& out)
{
    m_impl->replacePairs(line, out);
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
