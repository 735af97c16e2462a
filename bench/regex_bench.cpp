// Throughput of the per-line text operations on generated lines of words and numbers:
// ReplacePairs with one and four pairs, and RegexFilter in delete, output and replace modes.
// Lines are handed over one at a time as the run does, and the results collected in a buffer
// that is emptied every 64 KiB, as a writer would.
//
//   regex_bench [MEGABYTES [NAME-PART]]     (default 64 MB, every case)
#include "engine/filter.h"
#include "engine/replace.h"
#include "taskdef/tasksettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds the same text on every run, since the generator starts from a fixed seed. Whole lines are
// added until the size is reached, so the text may pass it by part of a line. A line has at most
// 13 fields of up to six characters, well under the 256 spare bytes reserved, so the string does
// not reallocate as it grows.
std::string generateText(size_t bytes)
{
    static const char* words[] = {"alpha", "beta", "gamma", "delta", "text", "line", "number",
                                  "value", "quill", "mere", "x-ray", "yellow", "zone", "item"};
    std::string text;
    text.reserve(bytes + 256);
    unsigned seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. It returns bits
    // 16 to 30, because the low bits of such a generator repeat after short periods. Results run
    // from 0 to 32767.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    while (text.size() < bytes) {
        const int fields = 4 + next() % 10;
        for (int f = 0; f < fields; ++f) {
            if (f)
                text += ' ';
            // About one field in three is a number. The product stays below 1.3 million, so it
            // cannot overflow, and the remainder leaves at most five digits: 30000 * 37 = 1110000
            // gives 10000.
            if (next() % 3 == 0)
                text += std::to_string(next() * 37 % 100000);
            else
                text += words[next() % (sizeof words / sizeof *words)];
        }
        text += "\r\n";
    }
    return text;
}

// Returns views into the given text, without their line ends, so the text must outlive them. Every
// line, the last included, must end in CR LF, as generateText writes it: the search result is used
// without a check, and the next line starts two bytes after it.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Null means every case runs. Otherwise it points at the command-line argument and is compared
// with letter case; main sets it before the first case.
const char* g_only = nullptr; // run only the cases whose name holds this text

// Times fn over all lines in three rounds and prints the fastest. fn must append to the buffer and
// not clear it, because results of many lines gather there between two emptyings. A case left out
// by g_only returns before anything is timed.
template <typename Fn>
void measure(const char* name, const std::vector<std::string_view>& lines, size_t bytes, Fn&& fn)
{
    if (g_only && std::string_view(name).find(g_only) == std::string_view::npos)
        return;
    std::string out;
    // Twice the size at which the buffer is emptied, so that short lines do not make it reallocate
    // inside the timed loop.
    out.reserve(1 << 17);
    size_t produced = 0;
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::string_view line : lines) {
            fn(line, out);
            out += "\r\n";
            // Clearing keeps the capacity, so the same memory is filled again and the case
            // measures the operation rather than a growing output.
            if (out.size() >= (1 << 16)) {
                produced += out.size();
                out.clear();
            }
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    // The buffer is not emptied between rounds, so a round's remainder is counted in the next one
    // and the last remainder here. The total therefore covers exactly three rounds, and a third of
    // it is one round's output.
    produced += out.size();
    std::printf("%-28s %8.1f MB/s  (%zu bytes out)\n", name, bytes / best / 1e6, produced / 3);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    if (argc > 2)
        g_only = argv[2];
    // All the views below point into this string, so it stays unchanged to the end of main.
    const std::string text = generateText(megabytes * 1000 * 1000);
    const std::vector<std::string_view> lines = splitLines(text);
    std::printf("%zu lines, %zu bytes\n", lines.size(), text.size());

    // Shows what the loop, the line ends and a plain append cost, as the ceiling against which the
    // other cases can be read.
    measure("copy (baseline)", lines, text.size(),
            [](std::string_view line, std::string& out) { out.append(line); });

    // A single character to find, which occurs in the words "text" and "x-ray".
    qm::TaskSettings one;
    one.find1 = "x";
    one.replace1 = "y";
    qm::PairReplacer onePair(one);
    measure("ReplacePairs, 1 pair", lines, text.size(),
            [&](std::string_view line, std::string& out) { onePair.ReplacePairs(line, out); });

    qm::TaskSettings four;
    // The pairs mix a word, a single digit and a text across a field gap: "e l" is found where a
    // word ending in e stands before "line", as in "value line". The replacement for "1" is longer
    // than what it replaces, so output and input lengths differ.
    four.find1 = "alpha";
    four.replace1 = "ALPHA";
    four.find2 = "1";
    four.replace2 = "one";
    four.find3 = "zone";
    four.replace3 = "";
    four.find4 = "e l";
    four.replace4 = "E_L";
    qm::PairReplacer fourPairs(four);
    measure("ReplacePairs, 4 pairs", lines, text.size(),
            [&](std::string_view line, std::string& out) { fourPairs.ReplacePairs(line, out); });

    // The run hands whole-line blocks to the replacer when no find text holds a line break.
    if (!g_only || std::string_view("ReplacePairs, 4 pairs, blocks").find(g_only) != std::string_view::npos) {
        // This case has a loop of its own because measure adds a line end after each call, while
        // blocks already carry theirs. The blocks are views made before the clock starts, so
        // cutting them is not timed.
        std::vector<std::string_view> blocks;
        for (size_t start = 0; start < text.size();) {
            size_t end = start + 256 * 1024;
            end = end >= text.size() ? text.size() : text.find("\r\n", end) + 2;
            blocks.push_back(std::string_view(text).substr(start, end - start));
            start = end;
        }
        std::string out;
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::string_view block : blocks) {
                // Emptied for each block, so the buffer grows to the largest result once and is
                // then reused.
                out.clear();
                fourPairs.ReplacePairs(block, out);
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%-28s %8.1f MB/s\n", "ReplacePairs, 4 pairs, blocks", text.size() / best / 1e6);
    }

    // Pairs that keep lengths on blocks the replacer may change (the run's reader buffer): each
    // block is first copied into a buffer of the reader's size, as a read would fill it.
    if (!g_only || std::string_view("ReplacePairs in place, 4").find(g_only) != std::string_view::npos) {
        // Each replacement is exactly as long as its find text, which is what lets the result stay
        // in the block's own memory.
        qm::TaskSettings same;
        same.find1 = "alpha";
        same.replace1 = "ALPHA";
        same.find2 = "zone";
        same.replace2 = "ZONE";
        same.find3 = "item";
        same.replace3 = "ITEM";
        same.find4 = "line";
        same.replace4 = "LINE";
        qm::PairReplacer samePairs(same);
        std::vector<char> buffer(256 * 1024);
        size_t written = 0;
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (size_t start = 0; start < text.size();) {
                // Pieces are cut by size and not at line ends, so a word may lie across two of
                // them. The last piece is whatever remains.
                const size_t size = std::min(buffer.size(), text.size() - start);
                // The copy is needed because the replacer writes into the block, and the source
                // text must stay as it was for later rounds and cases. It is part of the measured
                // time.
                std::memcpy(buffer.data(), text.data() + start, size);
                written += samePairs.ReplacePairs(std::span<char>(buffer.data(), size)).size();
                start += size;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%-28s %8.1f MB/s (%zu bytes)\n", "ReplacePairs in place, 4",
                    text.size() / best / 1e6, written / 3);
    }

    // None of these texts occurs in the generated words or numbers, so this case shows the cost of
    // searching alone.
    qm::TaskSettings absent;
    absent.find1 = "QQ";
    absent.find2 = "#";
    absent.find3 = "zz";
    absent.find4 = "@";
    qm::PairReplacer absentPairs(absent);
    measure("ReplacePairs, 4 absent", lines, text.size(),
            [&](std::string_view line, std::string& out) { absentPairs.ReplacePairs(line, out); });

    struct FilterCase {
        const char* name;
        const char* pattern;
        qm::FilterMode mode;
    };
    // The patterns differ in how often they hit: "a[lm]\w*" also matches inside words, such as
    // "amma" in "gamma" and "alue" in "value", while "qqq[0-9]" finds nothing in the text.
    const FilterCase filters[] = {
        {"RegexFilter delete [0-9]+", "[0-9]+", qm::FilterMode::Delete},
        {"RegexFilter output [0-9]+", "[0-9]+", qm::FilterMode::Output},
        {"RegexFilter replace [0-9]+", "[0-9]+", qm::FilterMode::Replace},
        {"RegexFilter delete a[lm]\\w*", "a[lm]\\w*", qm::FilterMode::Delete},
        {"RegexFilter output \\d{3,}", "\\d{3,}", qm::FilterMode::Output},
        {"RegexFilter delete (no match)", "qqq[0-9]", qm::FilterMode::Delete},
    };
    for (const FilterCase& f : filters) {
        qm::TaskSettings s;
        s.filterPattern = f.pattern;
        s.filterReplacement = "<$&>";
        // Constructed outside measure, so setting up the filter is not part of the time.
        qm::RegexLineFilter filter(s, f.mode);
        measure(f.name, lines, text.size(), [&](std::string_view line, std::string& out) {
            filter.RegexFilter(line, out);
        });
    }

    // A UTF-8 file with a Windows-1252 name or two: every tenth line holds stray bytes (each "e"
    // of it written as the single byte E9), which the filter searches as characters of their own.
    std::string stray = text;
    // Replacing one byte by one byte keeps all offsets, so each view here has the same place and
    // length as its counterpart in lines, but points into the changed copy.
    std::vector<std::string_view> strayLines;
    {
        size_t start = 0, index = 0;
        for (std::string_view line : lines) {
            if (index++ % 10 == 0)
                for (size_t i = start; i < start + line.size(); ++i)
                    if (stray[i] == 'e')
                        stray[i] = '\xE9';
            strayLines.push_back(std::string_view(stray).substr(start, line.size()));
            start += line.size() + 2;
        }
    }
    // Matches every run of characters other than spaces, thus every field of a line. The same
    // filter then runs over the clean and the changed lines, so the two results differ only by the
    // stray bytes.
    qm::TaskSettings words;
    words.filterPattern = "[^ ]+";
    qm::RegexLineFilter wordFilter(words, qm::FilterMode::Output);
    measure("RegexFilter output [^ ]+", lines, text.size(), [&](std::string_view line, std::string& out) {
        wordFilter.RegexFilter(line, out);
    });
    measure("RegexFilter output [^ ]+, strays", strayLines, stray.size(),
            [&](std::string_view line, std::string& out) { wordFilter.RegexFilter(line, out); });
    return 0;
}
