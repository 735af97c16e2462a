// SPDX-License-Identifier: MIT
// One big file on every core: a file cut into pieces and treated on several threads gives, byte
// for byte, what reading it from start to end gives; its report, problems and recorded checksums
// alike. The sizes are lowered so that a small file is cut into many small pieces, every line
// end form lands on a piece's edge somewhere, and ranges of rows cross them.
#include "runfixture.h"

#include "engine/pieces.h"
#include "engine/runrecord.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>

using qmtest::TaskFolder;

namespace {

constexpr std::uint64_t kPiece = 64;

class BigFile : public testing::Test {
protected:
    void SetUp() override { qm::SetPieceSizesForTesting(2048, kPiece); }
    void TearDown() override { qm::SetPieceSizesForTesting(0, 0); }
};

// About 24 KB of lines of every length up to about three pieces, numbers and words among them,
// ending as `eol` says; lone CRs and (in CR LF files) lone LFs among them. A CR LF is put across
// a piece's edge on purpose as well, and the last line has no line end.
std::string text(const std::string& eol, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const char* words[] = {"alpha", "beta", "12.5", "lorem", "-3", "zebra", "7", "ipsum dolor"};
    std::string out;
    while (out.size() < 24000) {
        std::string line;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            line += std::string(i ? " " : "") + words[random() % 8];
        if (random() % 9 == 0)
            line += std::string(random() % 150, 'x'); // longer than a piece
        const unsigned end = random() % 23;
        out += line;
        // Now and then the CR of a CR LF as the last byte of a piece, its LF the first of the next.
        if (end == 0 && out.size() % kPiece != kPiece - 1)
            out += std::string(kPiece - 1 - out.size() % kPiece, 'y');
        out += end == 1 ? "\r" : end == 2 && eol == "\r\n" ? "\n" : eol;
    }
    return out + "17 the last line without its end";
}

struct Family {
    const char* name;
    std::function<void(qm::TaskSettings&)> set;
};

void whole(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; }
void inPlace(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = rows; s.columnRanges = columns;
}
void takenOut(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = rows; s.columnRanges = columns;
}

const std::vector<Family>& families()
{
    static const std::vector<Family> all = {
        {"replace", [](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "alpha"; s.replace1 = "ALPHA!"; s.find2 = "x"; s.replace2 = ""; }},
        {"replace in selected rows", [](auto& s) {
             inPlace(s, "3-40,97-300,1000-", "2-9"); s.pageCode = "4"; s.find1 = "e"; s.replace1 = "EE"; }},
        {"replace, rows taken out", [](auto& s) { takenOut(s, "5-7,60-450", ""); s.pageCode = "4"; s.find1 = "beta"; s.replace1 = "B"; }},
        {"regular expression replace", [](auto& s) {
             whole(s); s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "[0-9]+"; s.filterReplacement = "<$&>"; }},
        {"regular expression delete in selected rows", [](auto& s) {
             inPlace(s, "2-500", "1-20"); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[a-z]+"; }},
        {"regular expression output", [](auto& s) {
             whole(s); s.pageCode = "5"; s.insertFilterCode = "6"; s.filterPattern = "[0-9.]+"; }},
        {"calculation", [](auto& s) { whole(s); s.pageCode = "3"; s.calcSteps = "+5,*2,"; s.decimalPlaces = "2"; }},
        {"calculation in selected rows", [](auto& s) {
             inPlace(s, "10-20,200-", "1-4"); s.pageCode = "3"; s.calcSteps = "*3,"; s.decimalPlaces = "1"; }},
        {"calculation, rows taken out", [](auto& s) {
             takenOut(s, "1-3,333-777", "1-6"); s.pageCode = "3"; s.calcSteps = "-1,"; }},
        {"columns taken out", [](auto& s) {
             takenOut(s, "", "3-12"); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = ""; }},
        {"insert at points and in rows", [](auto& s) {
             inPlace(s, "5-4,64-63,100-110,701-700", "2"); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "[in]"; }},
        {"insert after the last line", [](auto& s) { whole(s); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "the end"; }},
    };
    return all;
}

struct Outcome {
    std::string copy;
    std::vector<std::string> problems;
    std::int64_t changed = 0, replacements = 0;
    std::string inputChecksum, copyChecksum;
    bool stopped = false;
};

Outcome runOnce(const TaskFolder& folder, const qm::TaskSettings& settings, int jobs, qm::LineEnds lineEnds)
{
    qm::RunRecorder recorder;
    qm::RunOptions options;
    options.jobs = jobs;
    options.lineEnds = lineEnds;
    options.sink = &recorder;
    std::filesystem::remove(folder.path("in.txt.modify"));
    const TaskFolder::Result result = folder.run(settings, {"in.txt"}, options);
    Outcome out;
    out.copy = folder.exists("in.txt.modify") ? folder.read("in.txt.modify") : "<none>";
    out.problems = result.problems;
    if (!result.reports.empty()) {
        out.changed = result.reports[0].changedLines;
        out.replacements = result.reports[0].replacements;
    }
    const std::string input = folder.path("in.txt");
    out.inputChecksum = recorder.inputsAsOpened({input})[0].checksum;
    for (const qm::RecordedOutput& o : recorder.outputs())
        out.copyChecksum = o.checksum;
    out.stopped = result.summary.stopped;
    return out;
}

std::string checksumOf(const std::string& path)
{
    std::string checksum, error;
    qm::FileChecksum(path, checksum, nullptr, error);
    return checksum;
}

} // namespace

TEST_F(BigFile, PiecesGiveWhatReadingFromStartToEndGives)
{
    struct Form {
        const char* name;
        std::string bytes;
        qm::LineEnds lineEnds;
    };
    const std::vector<Form> forms = {
        {"CR LF", text("\r\n", 1), qm::LineEnds::Auto},
        {"LF", text("\n", 2), qm::LineEnds::Auto},
        {"LF read as CR LF", text("\n", 3), qm::LineEnds::CrLf},
        {"UTF-8 mark", "\xEF\xBB\xBF" + text("\r\n", 4), qm::LineEnds::Auto},
        // A line longer than a reader's buffer, which the reader streams.
        {"a long line", text("\r\n", 6) + "\r\n12 " + std::string(300000, 'e') + " alpha\r\n" + text("\r\n", 7), qm::LineEnds::Auto},
    };
    TaskFolder folder;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        folder.write("in.txt", form.bytes);
        for (const Family& family : families()) {
            SCOPED_TRACE(family.name);
            qm::TaskSettings settings;
            family.set(settings);
            const Outcome inTurn = runOnce(folder, settings, 1, form.lineEnds);
            ASSERT_NE(inTurn.copy, "<none>");
            // One worker beside the writing thread, which then treats many of the pieces, and several.
            for (const int jobs : {2, 4}) {
                SCOPED_TRACE(jobs);
                const std::uint64_t pieced = qm::PiecedFilesForTesting();
                const Outcome pieces = runOnce(folder, settings, jobs, form.lineEnds);
                EXPECT_EQ(qm::PiecedFilesForTesting(), pieced + 1) << "not cut into pieces";
                EXPECT_EQ(pieces.copy, inTurn.copy);
                EXPECT_EQ(pieces.problems, inTurn.problems);
                EXPECT_EQ(pieces.changed, inTurn.changed);
                EXPECT_EQ(pieces.replacements, inTurn.replacements);
                // The record holds the checksums of the whole input and the whole copy.
                EXPECT_EQ(pieces.copyChecksum, checksumOf(folder.path("in.txt.modify")));
                const std::string input = checksumOf(folder.path("in.txt"));
                EXPECT_TRUE(pieces.inputChecksum == input || pieces.inputChecksum.empty()) << pieces.inputChecksum;
                if (settings.takeRangesOut != "1") {
                    EXPECT_EQ(pieces.inputChecksum, input);
                }
            }
        }
    }
}

// The pieces of a file are treated in the file's form, as the whole file is: in the task's
// encoding, or in UTF-8 when its byte-order mark says so (the find text and the pattern are
// written in that form).
TEST_F(BigFile, PiecesAreTreatedInTheFormOfTheirFile)
{
    struct Form {
        const char* name;
        std::string mark, e; // the mark, and "é" in the file's encoding
    };
    const std::vector<Form> forms = {{"Windows-1252", "", "\xE9"}, {"UTF-8 by its mark", "\xEF\xBB\xBF", "\xC3\xA9"}};
    const std::vector<Family> cases = {
        {"replace", [](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "caf\xC3\xA9"; s.replace1 = "CAFE"; }},
        {"regular expression delete", [](auto& s) {
             whole(s); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "\xC3\xA9 n"; }},
    };
    TaskFolder folder;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::string bytes = form.mark;
        for (int i = 0; bytes.size() < 3000; ++i)
            bytes += std::to_string(i) + " caf" + form.e + " na " + std::string(i % 40, 'x') + "\r\n";
        folder.write("in.txt", bytes);
        for (const Family& family : cases) {
            SCOPED_TRACE(family.name);
            qm::TaskSettings settings;
            family.set(settings);
            settings.encoding = "Windows-1252";
            const Outcome inTurn = runOnce(folder, settings, 1, qm::LineEnds::Auto);
            ASSERT_EQ(inTurn.copy.find(form.e + " n"), std::string::npos) << "the whole file was not treated";
            const std::uint64_t pieced = qm::PiecedFilesForTesting();
            const Outcome pieces = runOnce(folder, settings, 4, qm::LineEnds::Auto);
            EXPECT_EQ(qm::PiecedFilesForTesting(), pieced + 1) << "not cut into pieces";
            EXPECT_EQ(pieces.copy, inTurn.copy);
            EXPECT_EQ(pieces.problems, inTurn.problems);
            EXPECT_EQ(pieces.replacements, inTurn.replacements);
        }
    }
}

// A piece is held whole: a file with a line much longer than a piece is not cut, and is read as
// usual (which streams the line).
TEST_F(BigFile, AFileWithALineFarLongerThanAPieceIsReadAsUsual)
{
    TaskFolder folder;
    folder.write("in.txt", text("\r\n", 8) + "\r\n7 " + std::string(1200000, 'e') + "\r\n" + text("\r\n", 9));
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        qm::TaskSettings settings;
        family.set(settings);
        const Outcome inTurn = runOnce(folder, settings, 1, qm::LineEnds::Auto);
        const std::uint64_t pieced = qm::PiecedFilesForTesting();
        const Outcome onFour = runOnce(folder, settings, 4, qm::LineEnds::Auto);
        EXPECT_EQ(qm::PiecedFilesForTesting(), pieced);
        EXPECT_EQ(onFour.copy, inTurn.copy);
        EXPECT_EQ(onFour.problems, inTurn.problems);
    }
}

// A line over the limit in a piece is reported as in the whole file: its file and its row.
TEST_F(BigFile, ALineOverTheLimitInAPieceIsReportedAsInTheWholeFile)
{
    TaskFolder folder;
    const std::string before = text("\r\n", 10) + "\r\n";
    folder.write("in.txt", before + std::string(400000, 'e') + "\r\n" + text("\r\n", 11));
    const std::int64_t row = std::count(before.begin(), before.end(), '\r') + 1;
    qm::TaskSettings settings;
    families()[3].set(settings); // a pattern: the line is needed whole
    for (const int jobs : {1, 4}) {
        qm::RunOptions options;
        options.jobs = jobs;
        options.lineLimit = 300000;
        const auto result = folder.run(settings, {"in.txt"}, options);
        EXPECT_EQ(result.problems, std::vector<std::string>{"\"" + folder.path("in.txt") + "\" not processed: line "
                                                            + std::to_string(row)
                                                            + " is longer than the limit of 0.286102 MB"})
            << jobs;
        EXPECT_FALSE(folder.exists("in.txt.modify"));
    }
}

TEST_F(BigFile, ARegularExpressionThatGivesUpIsReportedAtItsFirstRow)
{
    TaskFolder folder;
    std::string bytes;
    for (int i = 0; i < 900; ++i)
        bytes += i % 250 == 170 ? std::string(40, 'a') + "!\r\n" : "ab " + std::to_string(i) + "\r\n";
    folder.write("in.txt", bytes);
    qm::TaskSettings settings;
    whole(settings);
    settings.pageCode = "5";
    settings.insertFilterCode = "5";
    settings.filterPattern = "(a+)+$"; // gives up on a long run of a's that does not end the line
    const Outcome inTurn = runOnce(folder, settings, 1, qm::LineEnds::Auto);
    const Outcome pieces = runOnce(folder, settings, 4, qm::LineEnds::Auto);
    ASSERT_EQ(inTurn.problems.size(), 1u);
    EXPECT_EQ(pieces.problems, inTurn.problems);
    EXPECT_EQ(pieces.copy, inTurn.copy);
}

TEST_F(BigFile, AStoppedRunLeavesNoCopy)
{
    TaskFolder folder;
    folder.write("in.txt", text("\r\n", 5));
    folder.write("in.txt.modify", "the copy of an earlier run\r\n");
    qm::TaskSettings settings;
    families()[0].set(settings);
    std::atomic<bool> stop{false};
    qm::RunOptions options;
    options.jobs = 4;
    options.stop = &stop;
    qm::RunCallbacks callbacks;
    std::vector<std::string> problems;
    callbacks.problem = [&](const std::string& m) { problems.push_back(m); };
    // Asked to stop once the first pieces are written (the first report is of the file's
    // opening, each later one of a piece written).
    int reports = 0;
    callbacks.bytes = [&](const qm::RunProgress&) {
        if (++reports == 4)
            stop = true;
    };
    const std::uint64_t pieced = qm::PiecedFilesForTesting();
    const qm::RunSummary summary =
        qm::RunTaskFiles(settings, {folder.path("in.txt")}, folder.dataFolder(), 1, options, callbacks);
    EXPECT_EQ(qm::PiecedFilesForTesting(), pieced + 1);
    EXPECT_LT(reports, 20) << "not stopped after the pieces in hand";
    EXPECT_TRUE(summary.stopped);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(folder.read("in.txt.modify"), "the copy of an earlier run\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.root()))
        ++entries;
    EXPECT_EQ(entries, 2u); // the input and the earlier copy: no temporary file is left
}
