// Times the per-line column operations over generated lines: taking columns out, blanking them,
// and calculating in place and taken out. Prints MB/s and ns per line for each.
//
//   columns_bench [lines]      (default 2,000,000 lines of about 80 bytes)
#include "engine/calc.h"
#include "engine/columns.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The views in lines point into the buffer of text, so text must not change once they are made,
// and a copied Corpus would still view the text of the one it was copied from. Lines lie end to
// end with no line break between them; only the views mark where one stops.
struct Corpus {
    std::string text;
    std::vector<std::string_view> lines;
};

// Lines of numbers and words, like a report: "  12345.67 widget-alpha  88 ...".
Corpus MakeCorpus(std::size_t lineCount, bool utf8)
{
    static const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    // Each word holds one letter of two bytes, so a UTF-8 line has as many characters as its ASCII
    // twin and one byte more. Only the first word of a line is taken from here.
    static const char* wordsUtf8[] = {"\u00e4lpha", "br\u00e4vo", "ch\u00e2rlie", "d\u00e9lta", "\u00e9cho",
                                      "f\u00f6xtrot", "g\u00f6lf"};
    // The fixed seed gives both corpora the same draws, hence the same numbers and word positions,
    // and makes runs comparable.
    std::mt19937 rng(42);
    Corpus corpus;
    // Only offsets are kept while text grows, because an append may move its buffer and leave
    // earlier views dangling. The views are made in a second pass, once text is complete.
    std::vector<std::size_t> ends;
    char buf[64];
    for (std::size_t i = 0; i < lineCount; ++i) {
        // The largest value, 99999.99, has eight characters, so the field stays ten wide and the
        // first word starts in column 12: a draw of 1234567 gives "  12345.67 ".
        std::snprintf(buf, sizeof buf, "%10.2f ", double(rng() % 10000000) / 100.0);
        corpus.text += buf;
        corpus.text += (utf8 ? wordsUtf8 : words)[rng() % 7];
        std::snprintf(buf, sizeof buf, " %8u ", unsigned(rng() % 100000));
        corpus.text += buf;
        for (int w = 0; w < 5; ++w) {
            corpus.text += words[rng() % 7];
            corpus.text += ' ';
        }
        std::snprintf(buf, sizeof buf, "%6u", unsigned(rng() % 1000));
        corpus.text += buf;
        ends.push_back(corpus.text.size());
    }
    std::size_t start = 0;
    for (std::size_t end : ends) {
        corpus.lines.emplace_back(corpus.text.data() + start, end - start);
        start = end;
    }
    return corpus;
}

// Runs perLine over all lines three times and reports the fastest round, which is the one least
// disturbed by other load. The buffer is emptied before each call but keeps its capacity, so
// allocations fade out after the first lines. Summing the output sizes gives the bytes per round
// printed at the end.
template <typename Fn>
void Time(const char* name, const Corpus& corpus, Fn&& perLine)
{
    std::string out;
    std::size_t produced = 0;
    const int rounds = 3;
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (std::string_view line : corpus.lines) {
            out.clear();
            perLine(line, out);
            produced += out.size();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    const double mb = double(corpus.text.size()) / 1e6;
    // The rate counts input bytes in units of 1e6: 160 MB in 0.5 s is 320 MB/s, and 2,000,000
    // lines in that time are 250 ns each.
    std::printf("%-44s %8.1f MB/s %8.1f ns/line  (%zu bytes out)\n", name, mb / best,
                best * 1e9 / double(corpus.lines.size()), produced / rounds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t lineCount = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
    for (bool utf8 : {false, true}) {
        const Corpus corpus = MakeCorpus(lineCount, utf8);
        std::printf("%s lines: %zu, %.1f MB\n", utf8 ? "UTF-8" : "ASCII", corpus.lines.size(),
                    double(corpus.text.size()) / 1e6);

        const qm::ColumnSelection take("1-10,20-30,50-60");
        Time("TakeColumnsOut 1-10,20-30,50-60", corpus,
             [&](std::string_view line, std::string& out) { qm::TakeColumnsOut(take, line, out); });
        // Generated lines are 56 to 74 characters long, so this range lies near the end and the
        // shortest lines stop before it.
        const qm::ColumnSelection late("58-63");
        Time("TakeColumnsOut 58-63", corpus,
             [&](std::string_view line, std::string& out) { qm::TakeColumnsOut(late, line, out); });
        Time("BlankColumns 1-10,20-30,50-60", corpus,
             [&](std::string_view line, std::string& out) { qm::BlankColumns(take, line, out); });

        // Columns 1-10 are exactly the first number. The second number shifts with the word before
        // it, from 17-24 after "echo" to 20-27 after "charlie", so 20-28 often takes only its
        // tail.
        const qm::ColumnSelection numbers("1-10,20-28");
        const qm::CalcPlan whole("+5,*2,", "0", "Left");
        const qm::CalcPlan decimals("+5,*2,/3,", "2", "Right");
        Time("CalcInPlace 1-10,20-28 +5,*2, dec 0", corpus,
             [&](std::string_view line, std::string& out) { qm::CalcInPlace(whole, numbers, line, out); });
        Time("CalcInPlace 1-10,20-28 +5,*2,/3, dec 2", corpus,
             [&](std::string_view line, std::string& out) { qm::CalcInPlace(decimals, numbers, line, out); });
        Time("CalcTakenOut 1-10,20-28 +5,*2,/3, dec 2", corpus,
             [&](std::string_view line, std::string& out) { qm::CalcTakenOut(decimals, numbers, line, out); });
        const qm::ColumnSelection blank("");
        Time("CalcSteps whole line +5,*2, dec 0", corpus,
             [&](std::string_view line, std::string& out) { qm::CalcInPlace(whole, blank, line, out); });
        // The calculation job of bench/run.sh.
        const qm::CalcPlan twoDecimals("+5,*2,", "2", "Left");
        Time("CalcSteps whole line +5,*2, dec 2", corpus,
             [&](std::string_view line, std::string& out) { qm::CalcInPlace(twoDecimals, blank, line, out); });
    }
    return 0;
}
