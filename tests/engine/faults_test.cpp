// Faults and bad input: inputs never change, every problem is reported once with the file's
// name, the rest of the run goes on, and nothing half-written is left looking complete.
#include "runfixture.h"
#include "../support/fifoguard.h"

#include "engine/lineio.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

using qmtest::crlf;
using qmtest::TaskFolder;

namespace {

// The task most tests here run: it replaces "a" with "A" and writes the result beside the input as
// name.modify.
qm::TaskSettings replaceTask()
{
    qm::TaskSettings s;
    s.pageCode = "4";
    s.find1 = "a";
    s.replace1 = "A";
    return s;
}

// True if at least one problem holds the text. It does not tell how many do, so the tests check
// the size of the list separately.
bool mentions(const std::vector<std::string>& problems, const std::string& text)
{
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(RunFaults, AMissingOrUnreadableInputIsReportedOnceAndTheOthersAreProcessed)
{
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("c.txt", "ca\r\n");
    folder.write("locked.txt", "a\r\n");
    ::chmod(folder.path("locked.txt").c_str(), 0);
    std::filesystem::create_directory(folder.path("folder.txt"));
    // A named pipe is reported without being opened: reading one nobody writes to never ends.
    const qm::test::FifoGuard pipe(folder.path("pipe.txt"));
    ASSERT_TRUE(pipe.made());
    const bool root = ::geteuid() == 0; // root reads a file of mode 0 all the same
    const auto result =
        folder.run(replaceTask(), {"a.txt", "missing.txt", "folder.txt", "pipe.txt", "locked.txt", "c.txt"});
    // The missing file, the folder and the pipe make three problems; the locked file is the
    // fourth, except for root, who can read it.
    EXPECT_EQ(result.problems.size(), root ? 3u : 4u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, folder.path("missing.txt")));
    EXPECT_TRUE(mentions(result.problems, folder.path("folder.txt")));
    EXPECT_TRUE(mentions(result.problems, "\"" + folder.path("pipe.txt") + "\": it is a named pipe"));
    EXPECT_FALSE(pipe.readerSeen());
    EXPECT_FALSE(folder.exists("pipe.txt.modify"));
    if (!root) {
        EXPECT_TRUE(mentions(result.problems, folder.path("locked.txt")));
    }
    EXPECT_EQ(folder.read("a.txt.modify"), "A\r\n");
    // c.txt comes last in the list, so its result shows that the run went on after every fault
    // before it.
    EXPECT_EQ(folder.read("c.txt.modify"), "cA\r\n");
    EXPECT_FALSE(folder.exists("missing.txt.modify"));
    // Every listed file counts, also those that could not be read.
    EXPECT_EQ(result.summary.files, 6);
}

TEST(RunFaults, AnOutputLandingOnAnInputIsSkippedAndAPlantedLinkIsReplaced)
{
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("b.txt", "b\r\n");
    folder.write("b.txt.modify", "listed too\r\n");
    // If the output were written through this link, it would overwrite the input a.txt.
    std::filesystem::create_symlink(folder.path("a.txt"), folder.path("a.txt.modify"));
    const auto result = folder.run(replaceTask(), {"a.txt", "b.txt", "b.txt.modify"});
    // a.txt.modify was a link to a.txt: it is replaced by the result, a.txt is untouched.
    EXPECT_EQ(folder.read("a.txt"), "a\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path("a.txt.modify")));
    EXPECT_EQ(folder.read("a.txt.modify"), "A\r\n");
    // b.txt.modify is itself an input: not overwritten, and reported.
    EXPECT_EQ(folder.read("b.txt.modify"), "listed too\r\n");
    EXPECT_EQ(result.problems.size(), 1u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, folder.path("b.txt.modify")));
    // Being protected as an output does not keep b.txt.modify from being processed as an input.
    // Its text has no "a", so the result equals it.
    EXPECT_EQ(folder.read("b.txt.modify.modify"), "listed too\r\n");
}

TEST(RunFaults, APartFolderThatWouldBeAFileIsReportedAndNothingIsTouched)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2"}));
    folder.write("a", "a file, not a folder\r\n"); // where a.txt's parts would go
    folder.write("noext", crlf({"1", "2"}));       // its part folder would be itself
    folder.write(".hidden", crlf({"1"}));
    folder.write("b.txt", crlf({"1", "2"}));
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "1";
    settings.rowsPerFile = "1";
    const auto before = folder.files();
    const auto result = folder.run(settings, {"a.txt", "noext", ".hidden", "b.txt"});
    // One problem each for a.txt, noext and .hidden. The last has no part folder either, because a
    // leading dot does not start an extension.
    EXPECT_EQ(result.problems.size(), 3u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, folder.path("a.txt")));
    EXPECT_TRUE(mentions(result.problems, folder.path("noext")));
    auto after = folder.files();
    // erase returns how many entries it removed, so a sum of 2 proves that both parts of b.txt
    // were made. What is left must then equal the state before the run, bytes included.
    EXPECT_EQ(after.erase("b/divided file(00001).txt") + after.erase("b/divided file(00002).txt"), 2u);
    EXPECT_EQ(after, before);
}

TEST(RunFaults, APartThatIsAnInputIsNotWritten)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2"}));
    // This is the name that the first part of a.txt gets, and it is also in the list of inputs
    // below.
    folder.write("a/p1.txt", "an input in the part folder\r\n");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "1";
    settings.rowsPerFile = "1";
    settings.fileNameTemplate = "p*.txt";
    settings.numberFrom = "1";
    const auto result = folder.run(settings, {"a.txt", "a/p1.txt"});
    EXPECT_EQ(folder.read("a/p1.txt"), "an input in the part folder\r\n");
    // Only the part that collides is left out; the second part of the same file is still written.
    EXPECT_EQ(folder.read("a/p2.txt"), "2\r\n");
    EXPECT_TRUE(mentions(result.problems, folder.path("a/p1.txt")));
}

namespace {
// Stands in for the system's write and fails as a full disk does: -1 with errno set, and not one
// byte taken.
ssize_t failingWrite(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}
} // namespace

TEST(RunFaults, AFullDiskIsReportedAndLeavesNoHalfWrittenFile)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"a", "b"}));
    folder.write("b.txt", crlf({"a"}));
    // An earlier result at the output path shows that a failed run does not truncate or remove
    // what was there.
    folder.write("a.txt.modify", "from an earlier run\r\n");
    const auto before = folder.files();
    qm::LineWriter::setWriteFunctionForTesting(&failingWrite);
    auto result = folder.run(replaceTask(), {"a.txt", "b.txt"});
    // The replacement is set for the class, not for one writer, so it has to be taken back before
    // anything else writes through it.
    qm::LineWriter::setWriteFunctionForTesting(nullptr);
    EXPECT_EQ(result.problems.size(), 2u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, folder.path("a.txt.modify")));
    EXPECT_TRUE(mentions(result.problems, std::strerror(ENOSPC)));
    // The comparison covers names and bytes, so a temporary file left behind would show as well.
    EXPECT_EQ(folder.files(), before); // the earlier result stands, no temporary file is left

    // The same for the merge file and for parts.
    qm::TaskSettings merge;
    merge.pageCode = "6";
    merge.divideMergeCode = "5";
    qm::LineWriter::setWriteFunctionForTesting(&failingWrite);
    result = folder.run(merge, {"a.txt", "b.txt"});
    qm::TaskSettings divide = merge;
    divide.divideMergeCode = "1";
    divide.rowsPerFile = "1";
    auto divided = folder.run(divide, {"a.txt"});
    qm::LineWriter::setWriteFunctionForTesting(nullptr);
    // Two inputs but a single output file, so the failure is reported once, and the merge is not
    // shown as finished.
    EXPECT_EQ(result.problems.size(), 1u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(result.mergeShown.empty());
    EXPECT_FALSE(divided.problems.empty());
    // Every file found now must have been there before the first run: neither a merge file nor a
    // part may remain.
    for (const auto& [name, bytes] : folder.files())
        EXPECT_TRUE(before.count(name)) << name << " was left behind";
}

// A problem of the task itself is the same for every file: it is reported once, and no file is
// read or written.
TEST(RunFaults, AProblemOfTheTaskIsReportedOnceBeforeAnyFileIsRead)
{
    // The function fills in the faulty settings. It also receives the folder, because the path of
    // the file to insert is known only once that folder exists.
    struct Case {
        const char* name;
        std::function<void(qm::TaskSettings&, const TaskFolder&)> set;
        const char* named; // a text the problem holds
    };
    // Builds the setter for one combination of range mode and taking out. The pointers are
    // captured by value and point to string literals, so they stay valid after this call returns.
    const auto insertFile = [](const char* rangeMode, const char* takeOut) {
        return [=](qm::TaskSettings& s, const TaskFolder& folder) {
            s.rangeMode = rangeMode; s.takeRangesOut = takeOut; s.rowRanges = "1-1";
            s.pageCode = "5"; s.insertFilterCode = "3"; s.insertFilePath = folder.path("absent-insert.txt");
        };
    };
    // The same missing insert file is tried whole, in place and taken out, so that each way of
    // running has to find it before it starts. "a{2,1}" is invalid because its minimum is above
    // its maximum.
    const std::vector<Case> cases = {
        {"invalid pattern", [](auto& s, auto&) { s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "(unclosed"; }, "(unclosed"},
        {"invalid pattern in place", [](auto& s, auto&) { s.rangeMode = "2"; s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "a{2,1}"; }, "a{2,1}"},
        {"file to insert, whole", insertFile("1", "0"), "absent-insert.txt"},
        {"file to insert, in place", insertFile("2", "0"), "absent-insert.txt"},
        {"file to insert, taken out", insertFile("2", "1"), "absent-insert.txt"},
        {"rows per file", [](auto& s, auto&) { s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "0"; }, "rows per file"},
        {"columns per file", [](auto& s, auto&) { s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "x"; }, "columns per file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        folder.write("a.txt", crlf({"a"}));
        folder.write("b.txt", crlf({"b"}));
        qm::TaskSettings settings;
        c.set(settings, folder);
        const auto before = folder.files();
        const auto result = folder.run(settings, {"a.txt", "b.txt"});
        // ASSERT, because the lines below read problems[0].
        ASSERT_EQ(result.problems.size(), 1u) << testing::PrintToString(result.problems);
        EXPECT_TRUE(mentions(result.problems, c.named)) << result.problems[0];
        EXPECT_EQ(result.summary.taskProblem, result.problems[0]);
        // 0 although two files are listed: the run stopped before the first. A file that merely
        // fails by itself would still be counted.
        EXPECT_EQ(result.summary.files, 0);
        EXPECT_TRUE(result.reports.empty());
        EXPECT_EQ(folder.files(), before);
    }
}

TEST(RunFaults, ARunawayPatternIsCutOffReportedAndItsLineWrittenUnchanged)
{
    TaskFolder folder;
    // The group can split 30 letters "a" in 2^29 ways, about 537 million, and the "b" at the end
    // makes each of them fail. A matcher that backtracks without a limit would try them all.
    const std::string runaway = std::string(30, 'a') + "b";
    folder.write("a.txt", crlf({"aaa", runaway, "a"}));
    qm::TaskSettings settings;
    settings.pageCode = "5";
    settings.insertFilterCode = "4";
    settings.filterPattern = "(a+)+$";
    settings.filterReplacement = "X";
    // Under an emulator (the arm64 build's tests run under qemu-user) every step takes longer.
    const char* scale = std::getenv("QUILLMERE_TEST_TIME_SCALE");
    const auto start = std::chrono::steady_clock::now();
    const auto result = folder.run(settings, {"a.txt"});
    // Two seconds, multiplied by the scale if the variable is set and by 1 otherwise.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2) * (scale ? std::atoi(scale) : 1));
    ASSERT_EQ(result.problems.size(), 1u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, folder.path("a.txt")));
    EXPECT_TRUE(mentions(result.problems, "row 2"));
    // The rows before and after the runaway one are still replaced, so the cut-off applies to one
    // line and not to the rest of the file.
    EXPECT_EQ(folder.read("a.txt.modify"), crlf({"X", runaway, "X"}));
}

TEST(RunFaults, HandEditedSettingsNeverWriteOutsideThePartFolder)
{
    struct Case {
        const char* name;
        std::function<void(qm::TaskSettings&)> set;
        // True where the run has to refuse the value with a problem; false where it has to cope
        // with it and report nothing.
        bool reported;
    };
    const std::vector<Case> cases = {
        {"rows per file 0", [](auto& s) { s.divideMergeCode = "1"; s.rowsPerFile = "0"; }, true},
        {"rows per file not a number", [](auto& s) { s.divideMergeCode = "1"; s.rowsPerFile = "many"; }, true},
        {"columns per file 0", [](auto& s) { s.divideMergeCode = "2"; s.columnsPerFile = "0"; }, true},
        {"columns per file negative", [](auto& s) { s.divideMergeCode = "2"; s.columnsPerFile = "-3"; }, true},
        {"template with folders", [](auto& s) { s.divideMergeCode = "1"; s.rowsPerFile = "1"; s.fileNameTemplate = "../../x/*.txt"; }, false},
        {"template dot-dot", [](auto& s) { s.divideMergeCode = "2"; s.columnsPerFile = "1"; s.fileNameTemplate = ".."; }, false},
        {"template empty", [](auto& s) { s.divideMergeCode = "1"; s.rowsPerFile = "1"; s.fileNameTemplate = ""; }, false},
        {"odd range items", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "1"; s.divideMergeCode = "3"; s.rowRanges = "1-2,3"; }, false},
        {"descending ranges", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "1"; s.divideMergeCode = "4"; s.rowRanges = "5-1"; s.columnRanges = "9-2,1-1"; }, false},
        {"in place, rows per file above the count", [](auto& s) { s.rangeMode = "2"; s.divideMergeCode = "1"; s.rowsPerFile = "1e300"; s.rowRanges = "1-2"; }, false},
        {"huge numbers", [](auto& s) { s.divideMergeCode = "1"; s.rowsPerFile = "1"; s.numberFrom = "9e300"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        // The input lies one level down, so a part that climbed out of in/a/ by one folder would
        // still land inside the test folder, where the check below can find it.
        folder.write("in/a.txt", crlf({"abc", "de", "f"}));
        qm::TaskSettings settings;
        settings.pageCode = "6";
        c.set(settings);
        const auto result = folder.run(settings, {"in/a.txt"});
        EXPECT_EQ(!result.problems.empty(), c.reported) << testing::PrintToString(result.problems);
        // Apart from the input itself, every name must begin with "in/a/", the part folder of
        // in/a.txt. The check holds for refused settings too, which may have written nothing.
        for (const auto& [name, bytes] : folder.files())
            EXPECT_TRUE(name == "in/a.txt" || name.rfind("in/a/", 0) == 0) << name << " lies outside the part folder";
        EXPECT_EQ(folder.read("in/a.txt"), crlf({"abc", "de", "f"}));
    }
}

TEST(RunFaults, AnIncompleteSettingsFileCannotBeLoaded)
{
    TaskFolder folder;
    folder.write("task/t.edt", crlf({"/nowhere/a.txt"}));
    // An empty file and one that stops after five lines: both are refused as a whole, and the
    // error names the settings file rather than the list.
    for (const std::string& text : {std::string(), crlf({"1", "", "", "0", "4"})}) {
        folder.write("task/t.ttp", text);
        qm::TaskSettings settings;
        qm::TaskFileList files;
        std::string error;
        EXPECT_FALSE(qm::LoadTask(folder.path("task/t.ttp"), folder.path("task/t.edt"), settings, files, error));
        EXPECT_NE(error.find("t.ttp"), std::string::npos) << error;
    }
    // Default settings written by the program's own formatter are complete, so with the same list
    // file the load now succeeds. This shows that the settings alone caused the refusals above.
    folder.write("task/t.ttp", qm::FormatTaskSettings(qm::TaskSettings{}));
    qm::TaskSettings settings;
    qm::TaskFileList files;
    std::string error;
    EXPECT_TRUE(qm::LoadTask(folder.path("task/t.ttp"), folder.path("task/t.edt"), settings, files, error)) << error;
    // Loading does not ask whether the listed files exist; a missing one is a matter for the run.
    EXPECT_EQ(files, qm::TaskFileList{"/nowhere/a.txt"});
}

TEST(RunFaults, AMissingFileInAMergeIsReportedAndTheMergeStillCompletes)
{
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("c.txt", "c\r\n");
    // The text of an earlier run must be gone afterwards: a new merge replaces the file and does
    // not append to it.
    folder.write("data/outcome/merge/merge-application-file.txt", "from an earlier run\r\n");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    const auto result = folder.run(settings, {"a.txt", "missing.txt", "c.txt"});
    EXPECT_EQ(result.problems.size(), 1u);
    EXPECT_TRUE(mentions(result.problems, folder.path("missing.txt")));
    // The merge counts as finished although one of its three inputs was missing.
    EXPECT_EQ(result.mergeShown.size(), 1u);
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), "a\r\nc\r\n");
}

TEST(RunFaults, UncomputableStepsNeverCrashAndKeepTheirText)
{
    TaskFolder folder;
    // A plain number, a negative one for the root, one near the upper limit of a double for the
    // overflow, and a text that is no number.
    folder.write("a.txt", crlf({"5", "-8", "1e308", "x"}));
    // Division and remainder by zero, the square root of -8, and a product such as 1e308 * 1e308,
    // which is beyond the range of a double, have no finite result.
    for (const char* steps : {"/0,", "%0,", "^0.5,", "*1e308,", "%1e12,"}) {
        SCOPED_TRACE(steps);
        qm::TaskSettings settings;
        settings.pageCode = "3";
        settings.calcSteps = steps;
        const auto result = folder.run(settings, {"a.txt"});
        EXPECT_TRUE(result.problems.empty());
        const std::string out = folder.read("a.txt.modify");
        // Each input row still gives one output row, also where nothing could be computed.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
        EXPECT_EQ(out.find("inf"), std::string::npos) << out;
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
    }
}

TEST(RunFaults, AnOutputWhoseNameCannotExistIsReportedAndLeavesNothing)
{
    TaskFolder folder;
    // 250 bytes is a valid name; with ".modify" it is longer than a name may be.
    const std::string name = std::string(246, 'n') + ".txt";
    folder.write(name, "a\r\n");
    folder.write("b.txt", "a\r\n");
    const auto before = folder.files();
    const auto result = folder.run(replaceTask(), {name, "b.txt"});
    ASSERT_EQ(result.problems.size(), 1u) << testing::PrintToString(result.problems);
    EXPECT_TRUE(mentions(result.problems, name + ".modify"));
    auto after = folder.files();
    // The second file still gets its result. Once that is removed from the listing, nothing else
    // may differ from before, so no temporary file of the failed output remains.
    EXPECT_EQ(after.erase("b.txt.modify"), 1u);
    EXPECT_EQ(after, before);
}

TEST(RunFaults, ACompletedMergeThatCannotBeReadAgainIsNeverReplacedByAShorterOne)
{
    // A list longer than the file count merges on after the completed file; when that file
    // cannot be read back, the run reports it instead of putting a shorter merge in its place.
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("b.txt", "b\r\n");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    const std::string mergeFile = folder.path("data/outcome/merge/merge-application-file.txt");
    std::vector<std::string> problems;
    qm::RunCallbacks callbacks;
    // The callbacks hold a reference to problems, which therefore has to outlive the run.
    callbacks.problem = [&](const std::string& m) { problems.push_back(m); };
    // Called during the run, between the finished merge and the next file. The file is moved
    // aside, not deleted, so its content can be checked at the end.
    callbacks.mergeCompleted = [&](const std::string&) {
        // Something in the way of reading the completed file back.
        std::filesystem::rename(mergeFile, folder.path("kept.txt"));
        std::filesystem::create_directory(mergeFile);
    };
    // The engine is called directly here because the test needs its own callbacks and a file count
    // of 1 for a list of two. The merge is thus complete after a.txt, and b.txt comes on top.
    const qm::RunSummary summary = qm::RunTaskFiles(
        settings, {folder.path("a.txt"), folder.path("b.txt")}, folder.dataFolder(), 1, {}, callbacks);
    EXPECT_EQ(summary.files, 2);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("could not be read again"), std::string::npos) << problems[0];
    // The directory still stands, so the run did not force a new merge file into its place.
    EXPECT_TRUE(std::filesystem::is_directory(mergeFile));
    // The merge finished before the fault held a.txt alone and is still whole.
    EXPECT_EQ(folder.read("kept.txt"), "a\r\n");
}

TEST(RunFaults, AProblemNamingAFileWithALineEndStaysOneLine)
{
    TaskFolder folder;
    folder.write("two\nlines.txt", "a\r\n");
    std::filesystem::create_directory(folder.path("part\rfolder.txt"));
    const auto result = folder.run(replaceTask(), {"missing\n.txt", "part\rfolder.txt", "two\nlines.txt"});
    ASSERT_EQ(result.problems.size(), 2u) << testing::PrintToString(result.problems);
    // A raw \r or \n in a message would make one problem look like two wherever problems are shown
    // line by line.
    for (const std::string& p : result.problems)
        EXPECT_EQ(p.find_first_of("\r\n"), std::string::npos) << p;
    // The line end appears as a backslash and a letter, so the name can still be recognised in the
    // message.
    EXPECT_TRUE(mentions(result.problems, "\"" + folder.path("missing") + "\\n.txt\""));
    EXPECT_TRUE(mentions(result.problems, "\"" + folder.path("part") + "\\rfolder.txt\""));
    // Only the message is escaped: the output file keeps the real line end in its name.
    EXPECT_EQ(folder.read("two\nlines.txt.modify"), "A\r\n");
}
