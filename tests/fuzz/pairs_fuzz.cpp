// libFuzzer: -max_len=1024
// The four find/replace pairs against a naive find-and-replace of whole UTF-8 characters: the
// copying form, the form that changes the text where it stands, and a block of whole lines (what
// the run hands over at once) against the lines one by one. The text is built from tokens, so the find texts, their parts
// and their replacements occur in it often, next to each other and overlapping.
#include "engine/replace.h"
#include "fuzzinput.h"
#include "taskdef/tasksettings.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace {

// The length of the UTF-8 character at `i`, by the table of well-formed sequences; any byte that
// does not begin one is a character of its own.
std::size_t Utf8Step(std::string_view t, std::size_t i)
{
    const auto at = [&](std::size_t k) { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0x100u; };
    const unsigned b = at(i);
    const auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    if (in(b, 0xC2, 0xDF))
        return in(at(i + 1), 0x80, 0xBF) ? 2 : 1;
    if (in(b, 0xE0, 0xEF)) {
        const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return in(at(i + 1), lo, hi) && in(at(i + 2), 0x80, 0xBF) ? 3 : 1;
    }
    if (in(b, 0xF0, 0xF4)) {
        const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return in(at(i + 1), lo, hi) && in(at(i + 2), 0x80, 0xBF) && in(at(i + 3), 0x80, 0xBF) ? 4 : 1;
    }
    return 1;
}

// Every occurrence that starts and ends where characters of the text (stepped from its start)
// do, taken left to right without overlap; the text is the one the pair scans, never what it has
// made of it.
std::string NaiveReplace(std::string_view text, std::string_view find, std::string_view replacement)
{
    if (find.empty())
        return std::string(text);
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size(); i += Utf8Step(text, i))
        starts[i] = true;
    starts[text.size()] = true;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (starts[i] && text.substr(i, find.size()) == find && starts[i + find.size()]) {
            out += replacement;
            i += find.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string Reference(const std::array<std::string, 4>& finds, const std::array<std::string, 4>& replacements,
                      std::string_view text)
{
    std::string current(text);
    for (int k = 0; k < 4; ++k)
        current = NaiveReplace(current, finds[k], replacements[k]);
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t shape = in.byte();
    std::array<std::string, 4> finds, replacements;
    for (int k = 0; k < 4; ++k) {
        finds[k] = in.text(20);
        replacements[k] = in.text(20);
        // Pairs that keep the length take another road (overwriting where the text stands).
        if (shape & (0x10 << k))
            replacements[k].resize(finds[k].size(), 'z');
    }
    qm::TaskSettings settings;
    settings.find1 = finds[0], settings.replace1 = replacements[0];
    settings.find2 = finds[1], settings.replace2 = replacements[1];
    settings.find3 = finds[2], settings.replace3 = replacements[2];
    settings.find4 = finds[3], settings.replace4 = replacements[3];

    // Bytes 0 to 7 stand for the eight texts, 8 to 15 for the first half of each; every other
    // byte is itself. The whole is repeated to reach the wide blocks of the searcher.
    std::string piece;
    for (const char c : in.rest()) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 16) {
            const std::string& t = (b & 1) ? replacements[(b & 7) >> 1] : finds[(b & 7) >> 1];
            piece += b < 8 ? std::string_view(t) : std::string_view(t).substr(0, t.size() / 2);
        } else {
            piece += c;
        }
    }
    std::string text;
    for (int i = 0, n = 1 + (shape & 3) * 12; i < n; ++i)
        text += piece;

    const std::string expected = Reference(finds, replacements, text);
    qm::PairReplacer replacer(settings);

    std::string out = "kept";
    replacer.ReplacePairs(fuzz::Exact(text).view(), out);
    fuzz::Same("copying form (after what the output held)", "kept" + expected, out);

    fuzz::Exact writable(text);
    fuzz::Same("form that changes the text where it stands", expected, replacer.ReplacePairs(writable.span()));

    if (replacer.worksOnWholeBlocks()) {
        // Whole lines, each with its line end and no other CR: the text's CRs become the ends.
        for (const std::string_view end : {std::string_view("\r\n"), std::string_view("\n")}) {
            std::string block, perLine, line;
            for (const char c : text) {
                if (c == '\r' || (end.size() == 1 && c == '\n')) {
                    block += line;
                    block += end;
                    perLine += Reference(finds, replacements, line);
                    perLine += end;
                    line.clear();
                } else {
                    line += c;
                }
            }
            out.clear();
            replacer.ReplacePairs(fuzz::Exact(block).view(), out);
            fuzz::Same("a block of whole lines, copied", perLine, out);
            fuzz::Exact blockBytes(block);
            fuzz::Same("a block of whole lines, where it stands", perLine, replacer.ReplacePairs(blockBytes.span()));
        }
    }
    return 0;
}
