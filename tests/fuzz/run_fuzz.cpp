// libFuzzer: -max_len=700
// One small task over one small file, run as Run Task runs it: nothing crashes, the input and the
// file to insert are unchanged, nothing half-written or temporary is left, and a modified copy or
// merge file holds exactly what the sequential reference gives: the file split into lines here,
// every line taken one at a time through the per-line operation the settings choose.
#include "engine/calc.h"
#include "engine/columns.h"
#include "engine/filter.h"
#include "engine/insert.h"
#include "engine/ranges.h"
#include "engine/replace.h"
#include "engine/run.h"
#include "fuzzinput.h"
#include "taskdef/tasksettings.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder is made once per process and shared by all inputs. The fuzz target empties it before
// each one, so nothing may be kept here between inputs.
const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        // mkdtemp replaces the six X in place, so after the call this string holds the real folder
        // name.
        std::string name = (fs::temp_directory_path() / "qm-run-fuzz-XXXXXX").string();
        fuzz::Check(::mkdtemp(name.data()) != nullptr, "a work folder");
        return fs::path(name);
    }();
    return folder;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // An empty file makes this insertion set the failbit of ss, yet str() still gives the empty
    // text.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, std::string_view bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are in the file before the run opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A CR ends a line in both modes, an LF by itself just with unixLines. "a\nb\r\nc" gives "a", "b",
// "c" with unixLines, but "a\nb" and "c" without, where the lone LF stays part of the line.
std::vector<std::string> SplitLines(std::string_view input, bool unixLines)
{
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\r' || (c == '\n' && unixLines)) {
            lines.push_back(current);
            current.clear();
            open = false;
            // CR LF counts as one end. Without this step the LF would make an extra empty line
            // with unixLines and begin the next line without it.
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
                ++i;
        } else {
            current += c;
            open = true;
        }
    }
    // A last line needs no end of its own, and an end at the very end opens no further line:
    // "a\r\n" gives one line, "a\r\n\r\n" gives "a" and an empty one, empty input gives none.
    if (open)
        lines.push_back(current);
    return lines;
}

// The byte-order mark a file opens with, taken off `bytes`: a UTF-8 one is not part of the first
// line and comes back in front of the output; a UTF-16 file is converted, which the reference
// here does not follow.
enum class Mark { None, Utf8, Utf16 };

// Moves the caller's view past a UTF-8 mark and leaves the bytes themselves alone. A UTF-16 mark
// stays in the view, since the result is not compared then.
Mark TakeMark(std::string_view& bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        return Mark::Utf8;
    }
    if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE"))
        return Mark::Utf16;
    return Mark::None;
}

// A choice among texts, or now and then the fuzzer's own.
std::string Pick(fuzz::Input& in, std::initializer_list<const char*> texts)
{
    // The one index past the list stands for the fuzzer's own text. A value listed twice, as in
    // {"1", "2", "2"}, takes two of the four slots.
    const std::size_t k = in.below(texts.size() + 1);
    return k < texts.size() ? std::string(texts.begin()[k]) : std::string(in.text(6));
}

// Either raw text or zero to three ranges joined by commas, with starts from 0 to 8 and ends from
// 0 to 10. Reversed ranges such as "7-2" and starts at 0 are meant to come up as well.
std::string SmallRanges(fuzz::Input& in)
{
    if (in.below(4) == 0)
        return std::string(in.text(12));
    std::string text;
    for (std::size_t k = 0, n = in.below(4); k < n; ++k)
        text += (k ? "," : "") + std::to_string(in.below(9)) + "-" + std::to_string(in.below(11));
    return text;
}

// The draws use up the input in this order, so adding, removing or moving one changes what the
// kept inputs of this target mean.
qm::TaskSettings SettingsFrom(fuzz::Input& in, const std::string& insertFile)
{
    qm::TaskSettings s;
    s.rangeMode = Pick(in, {"1", "2", "2"});
    s.takeRangesOut = Pick(in, {"0", "1", "0"});
    s.rowRanges = in.flag() ? SmallRanges(in) : "";
    s.columnRanges = in.flag() ? SmallRanges(in) : "";
    s.pageCode = Pick(in, {"3", "4", "5", "6"});
    s.decimalPlaces = Pick(in, {"0", "1", "2", "14", "15"});
    s.alignment = Pick(in, {"Left", "Right"});
    s.calcSteps = std::string(in.text(12)) + ",";
    std::string* texts[] = {&s.find1, &s.replace1, &s.find2, &s.replace2, &s.find3, &s.replace3, &s.find4, &s.replace4};
    for (std::string* t : texts)
        *t = in.text(4);
    s.insertFilterCode = Pick(in, {"1", "2", "3", "4", "5", "6"});
    s.dateTimeText = in.text(8);
    s.insertString = in.text(8);
    // The target never creates the ".missing" file, so this path leads to the case of a file to
    // insert that does not exist.
    s.insertFilePath = in.flag() ? insertFile : insertFile + ".missing";
    s.filterReplacement = Pick(in, {"[$&]", "$1", "", "$`|$'"});
    // "(" does not compile and so reaches the reported-problem path; "x*" and "^" can match
    // without taking a character.
    s.filterPattern = Pick(in, {"a", "[0-9]+", "(b)", "x*", "^", "(", "\\d"});
    s.divideMergeCode = Pick(in, {"1", "2", "3", "4", "5"});
    s.rowsPerFile = Pick(in, {"1", "2", "3", "0"});
    s.columnsPerFile = Pick(in, {"1", "2", "4", "0"});
    // ".." starts with a dot, the case CheckNothingTemporary makes an allowance for.
    s.fileNameTemplate = Pick(in, {"divided file(*).txt", "p*", "same.txt", ".."});
    s.numberFrom = Pick(in, {"00001", "1", "7"});
    s.numberTo = Pick(in, {"99999", "3"});
    return s;
}

enum class Branch { WholeFile, InPlace, TakeOut, None };

// Compares the exact texts. Pick can return the fuzzer's own text for either setting, and a value
// not listed here gives None, for which no output is expected. Mode "1" needs a valid
// takeRangesOut too, although both values lead to the same branch.
Branch BranchOf(const qm::TaskSettings& s)
{
    if (s.rangeMode == "1" && (s.takeRangesOut == "0" || s.takeRangesOut == "1"))
        return Branch::WholeFile;
    if (s.rangeMode == "2" && s.takeRangesOut == "0")
        return Branch::InPlace;
    if (s.rangeMode == "2" && s.takeRangesOut == "1")
        return Branch::TakeOut;
    return Branch::None;
}

// What the run must leave: the modified copy or the merge file (nothing when not set), and
// whether a problem must be reported for the file.
struct Expected {
    // Not set means the file must not exist, while an empty string means its content must be
    // empty.
    std::optional<std::string> modified;
    std::optional<std::string> merged;
    bool problem = false;
    // The parts of a divide are not compared; such a run goes through the general checks alone.
    bool divides = false;
    bool utf16 = false; // an input or the file to insert is UTF-16: outputs are not compared
};

// Builds the expected output in memory from the same per-line operations the engine offers, one
// line at a time. An early return leaves both outputs unset, which tells the caller that no file
// may appear.
Expected Reference(const qm::TaskSettings& s, std::string_view input, std::string_view insertBytes,
                   bool insertExists, bool unixLines)
{
    Expected e;
    const Branch branch = BranchOf(s);
    if (branch == Branch::None)
        return e;
    // Must come before the split, or the mark would count as part of the first line and shift its
    // columns. The views are copies, so the caller's bytes keep their mark.
    const Mark mark = TakeMark(input);
    // The second call also strips a UTF-8 mark from the text to insert. It is skipped when the
    // input is UTF-16, where the outputs are not compared anyway.
    e.utf16 = mark == Mark::Utf16 || TakeMark(insertBytes) == Mark::Utf16;
    const std::vector<std::string> lines = SplitLines(input, unixLines);
    // Written after each output line, whatever end the input line had: with CR LF, "a\rb" becomes
    // "a\r\nb\r\n", so a last line without an end gains one.
    const std::string end = unixLines ? "\n" : "\r\n";
    const qm::RangeList rows = qm::ParseRangeSpec(s.rowRanges);
    const qm::ColumnSelection columns(s.columnRanges);
    const auto selected = [&](std::int64_t row) { return qm::RowSelected(rows, row); };

    // Every line through `treat`, unselected rows copied in place and dropped when taken out.
    std::string out = mark == Mark::Utf8 ? "\xEF\xBB\xBF" : "";
    const auto perLine = [&](auto&& treat) {
        std::int64_t row = 0;
        for (const std::string& line : lines) {
            // Rows count from 1, and rows that are not selected count too, so the ranges refer to
            // the rows of the input.
            ++row;
            if (branch != Branch::WholeFile && !selected(row)) {
                if (branch == Branch::InPlace)
                    out += line + end;
                continue;
            }
            // A fresh string for each line, because the operations add to what the output already
            // holds.
            std::string result;
            treat(line, result);
            out += result + end;
        }
    };

    if (s.pageCode == "3") {
        const qm::CalcPlan plan(s);
        perLine([&](const std::string& line, std::string& r) {
            if (branch == Branch::WholeFile)
                qm::CalcSteps(plan, line, r);
            else if (branch == Branch::InPlace)
                qm::CalcInPlace(plan, columns, line, r);
            else
                qm::CalcTakenOut(plan, columns, line, r);
        });
        e.modified = out;
    } else if (s.pageCode == "4") {
        qm::PairReplacer replacer(s);
        perLine([&](const std::string& line, std::string& r) {
            if (branch == Branch::WholeFile)
                replacer.ReplacePairs(line, r);
            else if (branch == Branch::InPlace)
                replacer.ReplaceInPlace(columns, line, r);
            else
                replacer.ReplaceTakenOut(columns, line, r);
        });
        e.modified = out;
    } else if (s.pageCode == "5") {
        const std::string& c = s.insertFilterCode;
        // The filter codes are tried first; what this call does not recognise falls through to the
        // insert codes below.
        if (const auto mode = qm::FilterModeFromCode(c)) {
            qm::RegexLineFilter filter(s, *mode);
            if (!filter.ok()) {
                // Returns with no modified copy set, so the caller expects a report and no file.
                e.problem = true;
                return e;
            }
            perLine([&](const std::string& line, std::string& r) {
                qm::RegexStatus status;
                if (branch == Branch::WholeFile)
                    status = filter.RegexFilter(line, r);
                else if (branch == Branch::InPlace)
                    status = filter.RegexFilterInPlace(columns, line, r);
                else
                    status = filter.RegexFilterTakenOut(columns, line, r);
                // Once set, the problem stays set, but the remaining lines are still treated: the
                // copy is expected in full together with a report.
                e.problem = e.problem || status != qm::RegexStatus::Ok;
            });
            e.modified = out;
            return e;
        }
        // An unknown code is no problem to report: the run is expected to write nothing and stay
        // silent.
        if (c != "1" && c != "2" && c != "3")
            return e;
        if (c == "3" && !insertExists) {
            e.problem = true;
            return e;
        }
        const std::vector<std::string> insertLines = SplitLines(insertBytes, unixLines);
        std::string inserted = c == "1" ? s.dateTimeText : s.insertString;
        // For code "3" the lines of the file are joined without their ends to form one text, so
        // "a\r\nb" is inserted as "ab". The in-place branch uses this text; the others add the
        // lines separately at the end.
        if (c == "3") {
            inserted.clear();
            for (const std::string& l : insertLines)
                inserted += l;
        }
        std::int64_t row = 0;
        for (const std::string& line : lines) {
            ++row;
            if (branch == Branch::WholeFile) {
                out += line + end;
            } else if (branch == Branch::InPlace) {
                // The inserted row goes in front of the row at the insertion point, selected or
                // not. Points are tested against input row numbers, so rows already inserted do
                // not shift them, and a point past the last row is never reached. Blank row ranges
                // add no rows, though text may still go into the columns.
                if (!rows.blank() && qm::InsertionPointAt(rows, row))
                    out += inserted + end;
                std::string r;
                if (selected(row))
                    qm::InsertInPlace(columns, line, inserted, r);
                else
                    r = line;
                out += r + end;
            } else if (selected(row)) {
                std::string r;
                qm::TakeColumnsOut(columns, line, r);
                out += r + end;
            }
        }
        // Outside the in-place branch the text follows the last line. An empty text still adds an
        // empty line for codes "1" and "2", while an empty file adds nothing for "3".
        if (branch != Branch::InPlace) {
            if (c == "3")
                for (const std::string& l : insertLines)
                    out += l + end;
            else
                out += inserted + end;
        }
        e.modified = out;
    } else if (s.pageCode == "6") {
        const std::string& c = s.divideMergeCode;
        if (c == "5") {
            std::int64_t row = 0;
            for (const std::string& line : lines) {
                ++row;
                // A merge changes nothing in place: rows and columns matter just when they are
                // taken out.
                if (branch != Branch::TakeOut) {
                    out += line + end;
                } else if (selected(row)) {
                    std::string r;
                    qm::TakeColumnsOut(columns, line, r);
                    out += r + end;
                }
            }
            e.merged = out;
        } else {
            // Any code other than "5" lands here, the fuzzer's own text included.
            e.divides = true;
        }
    }
    return e;
}

// No temporary or half-written file anywhere below `folder` (their names start with "."). A
// divide whose file name template starts with "." makes parts of such names in its part folder
// (the template's other characters perhaps changed to ones a file name may hold).
void CheckNothingTemporary(const fs::path& folder, const qm::TaskSettings& s)
{
    // Must use the same conditions under which Reference sets divides, plus a template that starts
    // with a dot.
    const bool dotParts = s.pageCode == "6" && s.divideMergeCode != "5" && s.fileNameTemplate.starts_with('.');
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Entries directly in the folder get no allowance, so a dot name beside the input fails
        // even for such a divide.
        const bool part = dotParts && entry.path().parent_path() != folder;
        fuzz::Check(entry.path().filename().string()[0] != '.' || part,
                    ("nothing temporary left: " + entry.path().string()).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const fs::path& work = WorkFolder();
    // Leftovers of the previous input would otherwise fail the checks that a file does not exist,
    // or pass for output of this run.
    for (const auto& entry : fs::directory_iterator(work))
        fs::remove_all(entry.path());
    const fs::path input = work / "in.txt", insertFile = work / "ins.txt", dataFolder = work / "data";

    const bool unixLines = in.flag();
    const qm::TaskSettings settings = SettingsFrom(in, insertFile.string());
    const std::string insertBytes(in.text(24));
    // Takes all that is left, so it has to be the last draw.
    const std::string inputBytes(in.rest());
    WriteFile(input, inputBytes);
    WriteFile(insertFile, insertBytes);

    std::vector<std::string> problems;
    qm::RunCallbacks callbacks;
    callbacks.problem = [&](const std::string& message) { problems.push_back(message); };
    qm::RunOptions options;
    options.lineEnds = unixLines ? qm::LineEnds::Lf : qm::LineEnds::CrLf;
    qm::RunTaskFiles(settings, {input.string()}, dataFolder.string(), 1, options, callbacks);

    // These checks stand before the UTF-16 return below, so they hold for inputs whose outputs are
    // not compared.
    fuzz::Same("the input is unchanged", inputBytes, ReadFile(input));
    fuzz::Same("the file to insert is unchanged", insertBytes, ReadFile(insertFile));
    CheckNothingTemporary(work, settings);

    // SettingsFrom uses either the real path or the one with ".missing", so comparing paths tells
    // whether the file is there.
    const bool insertExists = settings.insertFilePath == insertFile.string();
    const Expected expected = Reference(settings, inputBytes, insertBytes, insertExists, unixLines);
    if (expected.utf16)
        return 0;
    const fs::path modified = work / "in.txt.modify";
    const fs::path merged = dataFolder / "outcome" / "merge" / "merge-application-file.txt";
    // A problem without a modified copy must be reported and leave no file. Otherwise a report
    // must appear exactly when expected, which includes a filter that failed on some line but
    // still wrote its copy. For a divide the reports are not judged.
    if (expected.problem && !expected.modified)
        fuzz::Check(!problems.empty() && !fs::exists(modified), "a file that cannot be processed is reported and not written");
    else if (!expected.divides)
        fuzz::Check(problems.empty() == !expected.problem, "a problem is reported exactly when there is one");
    if (expected.modified)
        fuzz::Same("the modified copy", *expected.modified, ReadFile(modified));
    else
        fuzz::Check(!fs::exists(modified), "no modified copy where the task writes none");
    if (expected.merged)
        fuzz::Same("the merge file", *expected.merged, ReadFile(merged));
    else
        fuzz::Check(!fs::exists(merged), "no merge file where the task merges nothing");
    if (!expected.divides)
        fuzz::Check(!fs::exists(work / "in"), "no part folder where the task divides nothing");
    return 0;
}
