// libFuzzer: -max_len=512
// Column selection, take-out, the in-place form, blanking and column blocks against a
// per-character reference: the line is first cut into characters by Unicode's table of
// well-formed UTF-8 sequences (any other byte a character of its own), and every rule is then
// applied to character positions, never to byte offsets.
#include "engine/columns.h"
#include "fuzzinput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The byte ranges a well-formed sequence may take after its lead byte.
bool WellFormed(std::string_view s, std::size_t at, std::size_t& length)
{
    // One row per run of lead bytes that share the same limits for the second byte; `length`
    // counts the whole sequence, lead byte included.
    struct Row {
        unsigned char leadFrom, leadTo, secondFrom, secondTo;
        int length;
    };
    static constexpr Row kRows[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    // Does no bounds check. byte(0) is valid because callers pass a position inside the text, and
    // the size test below runs before byte(1) and later bytes are read.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    for (const Row& row : kRows) {
        if (byte(0) < row.leadFrom || byte(0) > row.leadTo)
            continue;
        // The lead ranges do not overlap, so once a row matches the lead byte no later row can
        // apply and a failure here is final. A lead byte in no row, such as 0xC0 or 0xFF, drops
        // out of the loop to the last return.
        if (at + std::size_t(row.length) > s.size() || byte(1) < row.secondFrom || byte(1) > row.secondTo)
            return false;
        for (int k = 2; k < row.length; ++k)
            if (byte(k) < 0x80 || byte(k) > 0xBF)
                return false;
        length = std::size_t(row.length);
        return true;
    }
    return false;
}

// The views point into `line`, which must outlive them. A failed sequence gives up one byte and
// the scan resumes at the next, so 0xE2 0x82 at the end of a line counts as two characters.
std::vector<std::string_view> Characters(std::string_view line)
{
    std::vector<std::string_view> chars;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 1;
        if (static_cast<unsigned char>(line[at]) >= 0x80 && !WellFormed(line, at, length))
            length = 1;
        chars.push_back(line.substr(at, length));
        at += length;
    }
    return chars;
}

// Takes the characters from `from` up to but not including `to`, with both ends held inside the
// line. Equal ends give an empty text, as an insertion point needs.
std::string Join(const std::vector<std::string_view>& chars, std::int64_t from, std::int64_t to)
{
    std::string out;
    for (std::int64_t k = std::max<std::int64_t>(from, 0); k < to && k < std::int64_t(chars.size()); ++k)
        out += chars[std::size_t(k)];
    return out;
}

// What one range should do on a line of a given length, counted in characters. The defaults
// describe a range that selects nothing.
struct RefRange {
    qm::ColumnFit fit = qm::ColumnFit::Outside;
    bool insertion = false;
    std::int64_t start = 0, last = 0; // characters before the first column; the last column
    std::int64_t width = 0;
};

RefRange Fit(const qm::Range& r, std::int64_t count)
{
    RefRange ref;
    if (r.last < r.first - 1)
        return ref; // descending
    // A last column one below the first is an insertion point: 3-2 has start 2 and needs at least
    // 3 characters. On a line of 2 it is Outside, since there must be a character after the point.
    if (r.last == r.first - 1) {
        ref.insertion = true;
        ref.start = ref.last = r.first - 1;
        ref.fit = ref.start < count ? qm::ColumnFit::Usable : qm::ColumnFit::Outside;
        return ref;
    }
    // Column 0 is read as column 1, so 0-4 selects four columns.
    const std::int64_t first = std::max<std::int64_t>(r.first, 1);
    if (r.last < first)
        return ref; // 0-0
    ref.start = first - 1;
    ref.last = r.last;
    ref.width = r.last - first + 1;
    // On a line of 5 characters, 4-5 is Usable, 4-7 is Partial and 6-7 is Outside. The width stays
    // the one written, so 4-7 keeps 4 though two characters are there.
    ref.fit = ref.last <= count ? qm::ColumnFit::Usable
        : ref.start < count     ? qm::ColumnFit::Partial
                                : qm::ColumnFit::Outside;
    return ref;
}

// Puts the text and the width into the output, so a wrong piece boundary or a wrong width shows up
// as a difference in the compared strings.
std::string Marked(std::string_view text, std::int64_t width)
{
    return "<" + std::string(text) + "|" + std::to_string(width) + ">";
}

void CheckLine(const qm::ColumnSelection& columns, const std::vector<qm::Range>& ranges, std::string_view rawLine)
{
    // `line` and the views in `chars` point into this copy, so it has to live to the end of the
    // function.
    const fuzz::Exact exact(rawLine);
    const std::string_view line = exact.view();
    const std::vector<std::string_view> chars = Characters(line);
    const auto count = std::int64_t(chars.size());
    std::vector<RefRange> refs;
    for (const qm::Range& r : ranges)
        refs.push_back(Fit(r, count));

    std::string taken, takenTreated;
    // A blank selection takes the whole line as one piece, and the treatment is given width 0.
    if (columns.blank()) {
        taken = takenTreated = std::string(line);
        takenTreated = Marked(line, 0);
    } else {
        const qm::ColumnSpan* spans = columns.resolve(line);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const RefRange& ref = refs[i];
            fuzz::Check(spans[i].fit == ref.fit, "how a range fits the line");
            std::string piece;
            if (ref.fit == qm::ColumnFit::Usable)
                piece = Join(chars, ref.start, ref.insertion ? ref.start : ref.last);
            else if (ref.fit == qm::ColumnFit::Partial)
                piece = Join(chars, ref.start, count);
            if (ref.fit != qm::ColumnFit::Outside) {
                // The engine answers in byte offsets and the reference counts characters, so the
                // byte length of the characters before the range links the two.
                fuzz::Check(spans[i].begin == Join(chars, 0, ref.start).size(), "where a range begins");
                fuzz::Same("the characters of a range", piece,
                           line.substr(spans[i].begin, spans[i].end - spans[i].begin));
            }
            // A Partial range is taken out but not treated: on "abcde", 4-7 adds "de" to the plain
            // text and nothing to the treated one. A Usable insertion point adds no characters,
            // yet its treatment is called with an empty text.
            taken += piece;
            fuzz::Check(columns.width(i) == ref.width, "a range's width");
            if (ref.fit == qm::ColumnFit::Usable)
                takenTreated += Marked(piece, ref.width);
        }
    }
    // The leading "x" proves that the function appends to `out` and leaves what was there.
    std::string out = "x";
    qm::TakeColumnsOut(columns, line, out);
    fuzz::Same("the columns taken out", "x" + taken, out);
    out = "x";
    qm::TreatColumnsTakenOut(columns, line, out, [](std::string_view text, const qm::ColumnPiece& piece, std::string& o) {
        o += Marked(text, piece.width);
    });
    fuzz::Same("the columns taken out and treated", "x" + takenTreated, out);

    // In place: by position, insertion points before a range at the same place, then the order
    // written; a column is treated once, by the first range to reach it from the left.
    std::string inPlace, blanked;
    if (columns.blank()) {
        inPlace = Marked(line, 0);
        blanked = std::string(std::size_t(count), ' ');
    } else {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < refs.size(); ++i)
            if (refs[i].fit == qm::ColumnFit::Usable)
                order.push_back(i);
        // The stable sort keeps the written order for ranges that compare equal, which decides
        // which of them gets the treatment.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (refs[a].start != refs[b].start)
                return refs[a].start < refs[b].start;
            return refs[a].insertion && !refs[b].insertion;
        });
        // The number of characters already written out; it never moves back.
        std::int64_t cursor = 0;
        std::vector<bool> covered(chars.size(), false);
        for (const std::size_t i : order) {
            const RefRange& ref = refs[i];
            if (ref.insertion) {
                // A point inside columns already treated is dropped, while one exactly at their
                // end is kept: after 1-3, the point 2-1 is skipped and 4-3 is written.
                if (ref.start < cursor)
                    continue;
                inPlace += Join(chars, cursor, ref.start) + Marked("", 0);
                cursor = ref.start;
                continue;
            }
            for (std::int64_t k = ref.start; k < ref.last; ++k)
                covered[std::size_t(k)] = true;
            if (ref.last <= cursor)
                continue;
            // Only the part not yet treated is passed on, with its own width. On "abcdef", 1-3 and
            // 2-5 give "<abc|3><de|2>f".
            const std::int64_t from = std::max(ref.start, cursor);
            inPlace += Join(chars, cursor, from) + Marked(Join(chars, from, ref.last), ref.last - from);
            cursor = ref.last;
        }
        inPlace += Join(chars, cursor, count);
        // One space replaces one character, however many bytes it had, so a blanked line can
        // become shorter in bytes.
        for (std::size_t k = 0; k < chars.size(); ++k)
            blanked += covered[k] ? std::string(" ") : std::string(chars[k]);
    }
    out = "x";
    qm::TreatColumnsInPlace(columns, line, out, [](std::string_view text, const qm::ColumnPiece& piece, std::string& o) {
        o += Marked(text, piece.width);
    });
    fuzz::Same("the columns treated in place", "x" + inPlace, out);
    out = "x";
    qm::BlankColumns(columns, line, out);
    fuzz::Same("the columns blanked", "x" + blanked, out);
}

// Bytes 1 to 6 stand for characters of two to four bytes and for sequences cut short.
std::string LineFrom(std::string_view raw)
{
    // The last two entries have a second byte above the limit for their lead byte, so Characters
    // splits them into three and four single bytes. The cut-off fourth entry may be completed by
    // the byte that follows it in the line.
    static constexpr std::string_view kPieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                                   "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    std::string line;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 1 && b <= 6)
            line += kPieces[b - 1];
        else
            line += c;
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::string rangeText;
    if (in.flag()) {
        // Short, mostly small ranges written the usual way.
        for (std::size_t k = 0, n = in.below(7); k < n; ++k) {
            // The separate declarators fix the order of the two reads. Bytes 18 and 20 give "2-2";
            // a `b` of 250 or more gives a last column from 2^56 to 2^61, to try very large
            // numbers.
            const std::uint8_t a = in.byte(), b = in.byte();
            rangeText += (k ? "," : "") + std::to_string(a % 16) + "-" +
                         (b >= 250 ? std::to_string(std::uint64_t(1) << (b - 194)) : std::to_string(b % 18));
        }
    } else {
        // Arbitrary text, so the range parser also meets input that is not a proper list.
        rangeText = in.text(40);
    }
    // Both come from the same text, because CheckLine pairs the ranges with the selection's spans
    // by index.
    const qm::ColumnSelection columns(rangeText);
    const std::vector<qm::Range> ranges = qm::ParseRangeSpec(rangeText).ranges();
    const std::string first = LineFrom(in.text(200));
    const std::string second = LineFrom(in.rest());
    CheckLine(columns, ranges, first);
    CheckLine(columns, ranges, second); // the selection keeps scratch space from line to line

    // Column blocks, as divide by columns takes them.
    const std::vector<std::string_view> chars = Characters(second);
    const std::int64_t widths[] = {0, 1, 2, 3, 7, std::int64_t(1) << 40};
    for (const std::int64_t width : widths) {
        // One block at a time, and all of them in one pass over the line.
        std::string together, expectedTogether;
        // The number written before each piece shows that blocks 0 to 5 are each reported once and
        // in order, including those past the end of the line, which come with an empty piece.
        qm::ForEachColumnBlock(second, 0, 6, width, [&](std::int64_t b, std::string_view piece) {
            together += "[" + std::to_string(b) + "]";
            together.append(piece);
        });
        // Starts at -1 because a negative block must give nothing, as must width 0.
        for (std::int64_t block = -1; block < 6; ++block) {
            std::string expected;
            // Width 3 and block 1 give characters 4 to 6. The cap of 2^20 keeps the end small for
            // the huge width and cuts nothing from lines shorter than that.
            if (width >= 1 && block >= 0 && (__int128)block * width < (__int128)chars.size())
                expected = Join(chars, block * width, block * width + std::min<std::int64_t>(width, 1 << 20));
            if (width >= 1 && block >= 0)
                expectedTogether += "[" + std::to_string(block) + "]" + expected;
            std::string out = "x";
            qm::ForEachColumnBlock(second, block, 1, width,
                                   [&](std::int64_t, std::string_view piece) { out.append(piece); });
            fuzz::Same("a column block", "x" + expected, out);
        }
        fuzz::Same("the column blocks of a line", expectedTogether, together);
    }
    return 0;
}
