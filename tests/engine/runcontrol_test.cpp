// A run its caller controls: stopped between blocks it leaves only finished results, and its
// progress counts the bytes of its inputs.
#include "runfixture.h"

#include "base/atomicfile.h"
#include "engine/lineio.h"

#include <atomic>
#include <sys/stat.h>
#include <functional>

using qmtest::crlf;
using qmtest::TaskFolder;
namespace fs = std::filesystem;

namespace {

// Lines of about 40 bytes up to `bytes`, numbered so that every file is different.
std::string numberedLines(std::size_t bytes, int file)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += std::to_string(file) + " line " + std::to_string(i) + " lorem ipsum dolor sit amet\r\n";
    return text;
}

// What one run returned together with what its callbacks were told, each list in the order of the
// calls, so that a test can look at the sequence after the run is over.
struct Controlled {
    qm::RunSummary summary;
    std::vector<std::string> problems;
    std::vector<qm::RunProgress> progress;
    std::string lastPath; // of the last progress
    std::vector<std::string> mergeShown;
    std::vector<qm::FileReport> reports;
};

// Runs over the inputs and sets the stop flag once `stopAt` bytes are read (never when 0). One
// file after another unless `jobs` says otherwise.
Controlled runControlled(const TaskFolder& folder, const qm::TaskSettings& settings,
                         const std::vector<std::string>& inputs, std::uint64_t stopAt, int jobs = 1)
{
    qm::TaskFileList list;
    for (const std::string& input : inputs)
        list.push_back(folder.path(input));
    Controlled result;
    // Set from inside the bytes callback and read by the run through a pointer, possibly on
    // another thread, hence atomic. It must outlive the call to RunTaskFiles.
    std::atomic<bool> stop{false};
    qm::RunCallbacks callbacks;
    // The callbacks append to `result` without a lock, so even with several jobs the runner has to
    // deliver them one at a time.
    callbacks.problem = [&](const std::string& m) { result.problems.push_back(m); };
    callbacks.mergeCompleted = [&](const std::string& f) { result.mergeShown.push_back(f); };
    callbacks.fileDone = [&](const qm::FileReport& r) { result.reports.push_back(r); };
    callbacks.bytes = [&](const qm::RunProgress& p) {
        result.progress.push_back(p);
        // The text is copied while the call is running. The entries kept in `progress` hold only
        // what `path` refers to, so a test should compare `lastPath` and not follow `path`
        // afterwards.
        result.lastPath = *p.path;
        // The threshold is compared with >= because progress comes in steps and seldom lands on
        // the exact byte. The request is made here, between two pieces of reading, and the run can
        // only act on it later, so some more bytes may still be counted.
        if (stopAt > 0 && p.doneBytes >= stopAt)
            stop = true;
    };
    qm::RunOptions options;
    options.stop = &stop;
    options.jobs = jobs;
    result.summary = qm::RunTaskFiles(settings, list, folder.dataFolder(), static_cast<int>(list.size()),
                                      options, callbacks);
    return result;
}

// One kind of task with the results that a stop must leave and those it must not. A case names
// only the paths that are certain; the comparison with a run that was not stopped covers the rest.
struct StopCase {
    const char* name;
    // A plain function pointer, so the setters below can be listed by name and lambdas without
    // captures would fit too.
    void (*set)(qm::TaskSettings&);
    // What the first file leaves when it is finished, relative to the root.
    std::vector<std::string> firstResults;
    std::vector<std::string> laterResults; // results of the second (but parts it finished) and third files
};

// numberedLines puts "lorem" once in each line, so every line of the input is changed and a copy
// cut short could not pass for the input.
void replaceTask(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "4"; s.find1 = "lorem"; s.replace1 = "L"; }
// A 2 MiB input has a little over 51000 lines, which makes six parts of at most 10000 rows.
// Halfway through the file about 25000 rows are read, so two parts can already be finished when
// the stop comes.
void divideByRow(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "10000"; }
// The lines have 35 to 39 characters before their ends, so 20 columns a file gives two parts. Each
// row adds to both, so neither is finished before the last row is read, unlike the parts by row.
void divideByColumn(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "20"; }
void mergeTask(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "6"; s.divideMergeCode = "5"; }

TEST(RunControl, AStopLeavesOnlyFinishedResultsAndNoTemporaryFile)
{
    constexpr std::size_t kSize = 2 << 20; // eight blocks of the reader
    // For "divide by row" only f2 must be absent, because f1 may keep its finished parts. By
    // column f1 must be absent too, and the merge has no result until the last input is in it.
    const std::vector<StopCase> cases = {
        {"modified copy", replaceTask, {"f0.txt.modify"}, {"f1.txt.modify", "f2.txt.modify"}},
        {"divide by row", divideByRow, {"f0/divided file(00001).txt"}, {"f2"}},
        {"divide by column", divideByColumn, {"f0/divided file(00001).txt"}, {"f1", "f2"}},
        {"merge", mergeTask, {}, {"data/outcome/merge/merge-application-file.txt"}},
    };
    // Both ways of creating the temporary file are run, since each has its own way of leaving
    // something behind when a result is given up.
    for (const auto creation : {qm::AtomicFile::Creation::Best, qm::AtomicFile::Creation::Named}) {
        qm::AtomicFile::setCreationForTesting(creation);
        for (const StopCase& c : cases) {
            SCOPED_TRACE(c.name);
            TaskFolder folder;
            std::map<std::string, std::string> inputs;
            for (int i = 0; i < 3; ++i) {
                const std::string name = "f" + std::to_string(i) + ".txt";
                inputs[name] = numberedLines(kSize, i);
                folder.write(name, inputs[name]);
            }
            qm::TaskSettings settings;
            // The same settings serve the stopped run and the reference run, so any difference
            // between the two folders comes from the stop alone.
            c.set(settings);
            // Stopped halfway through the second file.
            const std::uint64_t total = 3 * inputs["f0.txt"].size();
            // With three files of equal size, half the total is one and a half files: f0 is
            // finished, f1 is in hand and f2 has not been started.
            const Controlled stopped = runControlled(folder, settings, {"f0.txt", "f1.txt", "f2.txt"}, total / 2);
            EXPECT_TRUE(stopped.summary.stopped);
            // The summary counts finished files only, while the reports also hold the one that was
            // interrupted.
            EXPECT_EQ(stopped.summary.files, 1);
            // A stop is the caller's wish and not a problem, so neither the run nor the report of
            // the interrupted file may name one.
            EXPECT_TRUE(stopped.problems.empty()) << testing::PrintToString(stopped.problems);
            EXPECT_TRUE(stopped.mergeShown.empty());
            // The report has the finished file and the one in hand, marked stopped.
            ASSERT_EQ(stopped.reports.size(), 2u);
            EXPECT_FALSE(stopped.reports[0].stopped);
            EXPECT_TRUE(stopped.reports[1].stopped);
            EXPECT_TRUE(stopped.reports[1].problems.empty());
            // The reading stopped within a block or two of the request.
            EXPECT_LT(stopped.progress.back().doneBytes, total / 2 + (600 << 10));

            // The inputs are as they were, and every other file is whole: as a run that was not
            // stopped gives it (the parts of the second file finished before the stop stay).
            const std::map<std::string, std::string> left = folder.files();
            TaskFolder unstopped;
            for (const auto& [name, bytes] : inputs)
                unstopped.write(name, bytes);
            unstopped.run(settings, {"f0.txt", "f1.txt", "f2.txt"});
            const std::map<std::string, std::string> whole = unstopped.files();
            for (const auto& [name, bytes] : left) {
                // An assertion and not an expectation, because whole.at below would throw for a
                // name that is absent.
                ASSERT_TRUE(whole.count(name)) << name << " was left behind";
                EXPECT_EQ(bytes, whole.at(name)) << name;
            }
            // The loop above looks only at files that are there, so a result that is missing
            // altogether would go unnoticed without this check.
            for (const std::string& name : c.firstResults)
                EXPECT_TRUE(left.count(name)) << name;
            for (const std::string& name : c.laterResults)
                EXPECT_FALSE(folder.exists(name)) << name;
        }
    }
    // The creation mode is set for the whole process, so it is put back for the tests that run
    // after this one.
    qm::AtomicFile::setCreationForTesting(qm::AtomicFile::Creation::Best);
}

// On several threads the files after the one in hand may be finished when the stop comes: they
// stay, but only whole, and nothing unfinished is left.
TEST(RunControl, AStopOfFilesRunAtOnceLeavesOnlyWholeResults)
{
    // The first two cases list no paths, since which files get finished varies from run to run.
    // Only the merge file is certain to be absent, as it needs all the inputs.
    const std::vector<StopCase> cases = {
        {"modified copy", replaceTask, {}, {}},
        {"divide by column", divideByColumn, {}, {}},
        {"merge", mergeTask, {}, {"data/outcome/merge/merge-application-file.txt"}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        std::vector<std::string> names;
        for (int i = 0; i < 8; ++i) {
            names.push_back("f" + std::to_string(i) + ".txt");
            folder.write(names.back(), numberedLines(1 << 20, i));
        }
        qm::TaskSettings settings;
        c.set(settings);
        const std::uint64_t total = 8 * folder.read("f0.txt").size();
        // A third of eight files is about 2.7 files' worth of bytes. With four workers these bytes
        // are spread over several files, so the stop finds more than one of them unfinished.
        const Controlled stopped = runControlled(folder, settings, names, total / 3, 4);
        EXPECT_TRUE(stopped.summary.stopped);
        // How many files the workers finish before they see the stop depends on how the machine
        // shares its cores out; whatever they finished must be whole (checked below).
        EXPECT_LE(stopped.summary.files, 8);
        EXPECT_TRUE(stopped.problems.empty()) << testing::PrintToString(stopped.problems);
        if (stopped.summary.files < 8) {
            EXPECT_TRUE(stopped.mergeShown.empty());
        }

        // The reference run, on the same inputs without a stop, gives the exact bytes each
        // surviving file must have.
        TaskFolder unstopped;
        for (const std::string& name : names)
            unstopped.write(name, folder.read(name));
        unstopped.run(settings, names);
        const std::map<std::string, std::string> whole = unstopped.files();
        for (const auto& [name, bytes] : folder.files()) {
            ASSERT_TRUE(whole.count(name)) << name << " was left behind";
            EXPECT_EQ(bytes, whole.at(name)) << name;
        }
        for (const std::string& name : c.laterResults)
            EXPECT_FALSE(folder.exists(name)) << name;
    }
}

// A merge that wrote straight to its final path would already have overwritten the earlier file
// when the stop comes, so its content shows whether the new merge is kept apart until it is
// complete.
TEST(RunControl, AStopKeepsAnEarlierMergeFileAsItWas)
{
    TaskFolder folder;
    const std::string earlier = crlf({"the merge of an earlier run"});
    folder.write("data/outcome/merge/merge-application-file.txt", earlier);
    for (int i = 0; i < 2; ++i)
        folder.write("f" + std::to_string(i) + ".txt", numberedLines(1 << 20, i));
    qm::TaskSettings settings;
    mergeTask(settings);
    // f0.txt is at least 1 << 20 bytes long and exceeds that by less than a line, so the stop
    // comes about where it ends, with f1.txt still to be merged.
    const Controlled stopped = runControlled(folder, settings, {"f0.txt", "f1.txt"}, 1 << 20);
    EXPECT_TRUE(stopped.summary.stopped);
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), earlier);
}

// Stopping in the last file is the hard case for a merge: no further file follows whose start
// could notice the stop, so it has to be noticed before the merge is put in place.
TEST(RunControl, AStopInTheLastFileOfAMergeCompletesNothing)
{
    for (int jobs : {1}) {
        TaskFolder folder;
        const std::string earlier = crlf({"the merge of an earlier run"});
        folder.write("data/outcome/merge/merge-application-file.txt", earlier);
        for (int i = 0; i < 2; ++i)
            folder.write("f" + std::to_string(i) + ".txt", numberedLines(1 << 20, i));
        qm::TaskSettings settings;
        mergeTask(settings);
        const std::uint64_t total = 2 * folder.read("f0.txt").size();
        // Three quarters of two equal files is the middle of the second one, when the whole of
        // f0.txt has already been merged.
        const Controlled stopped = runControlled(folder, settings, {"f0.txt", "f1.txt"}, total * 3 / 4, jobs);
        EXPECT_TRUE(stopped.summary.stopped) << jobs;
        EXPECT_TRUE(stopped.mergeShown.empty()) << jobs;
        // Compared inside EXPECT_TRUE, so that a failure does not print a merge of a megabyte or
        // more.
        EXPECT_TRUE(folder.read("data/outcome/merge/merge-application-file.txt") == earlier) << jobs;
    }
}

TEST(RunControl, AStopBeforeTheRunReadsNothing)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"lorem"}));
    qm::TaskSettings settings;
    replaceTask(settings);
    // The flag is up before the run begins, so no progress call is needed to trigger the stop.
    std::atomic<bool> stop{true};
    qm::RunOptions options;
    options.stop = &stop;
    const qm::RunSummary summary =
        qm::RunTaskFiles(settings, {folder.path("a.txt")}, folder.dataFolder(), 1, options, {});
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.files, 0);
    EXPECT_FALSE(folder.exists("a.txt.modify"));
}

// Three tasks are tried because each passes over its input differently. The sums must hold for all
// of them: a constant total, a count that never falls, and an end exactly at the total.
TEST(RunControl, ProgressCountsEveryInputByteOnceAndNeverGoesBack)
{
    for (const auto set : {replaceTask, divideByColumn, mergeTask}) {
        TaskFolder folder;
        folder.write("a.txt", numberedLines(1 << 20, 0));
        folder.write("b.txt", numberedLines(700 << 10, 1));
        const std::uint64_t first = folder.read("a.txt").size();
        const std::uint64_t total = first + folder.read("b.txt").size();
        qm::TaskSettings settings;
        set(settings);
        // A missing file counts nothing and is passed over.
        const Controlled run = runControlled(folder, settings, {"a.txt", "missing.txt", "b.txt"}, 0);
        ASSERT_FALSE(run.progress.empty());
        std::uint64_t before = 0;
        int file = 0;
        for (const qm::RunProgress& p : run.progress) {
            EXPECT_EQ(p.totalBytes, total);
            // The missing file still counts as one of the three files, although it adds no bytes
            // to the total.
            EXPECT_EQ(p.files, 3);
            EXPECT_GE(p.doneBytes, before);
            EXPECT_LE(p.doneBytes, total);
            // The index may repeat or skip, as when it goes from 0 to 2 past the missing file, but
            // it must not fall.
            EXPECT_GE(p.file, file);
            before = p.doneBytes;
            file = p.file;
        }
        // Within the first file it advances more than once, and a file is not done before its end.
        EXPECT_GT(std::count_if(run.progress.begin(), run.progress.end(),
                                [](const qm::RunProgress& p) { return p.file == 0 && p.doneBytes > 0; }),
                  2);
        // While the first file is in hand, no more than its own size may be counted. Entries of
        // later files are exempt, as their counts include the first one.
        for (const qm::RunProgress& p : run.progress)
            EXPECT_TRUE(p.file > 0 || p.doneBytes <= first) << p.doneBytes;
        EXPECT_EQ(run.progress.back().doneBytes, total);
        EXPECT_EQ(run.lastPath, folder.path("b.txt"));

        // On several threads: all that was read, of files in hand too, never going back.
        const Controlled pooled = runControlled(folder, settings, {"a.txt", "missing.txt", "b.txt"}, 0, 3);
        ASSERT_FALSE(pooled.progress.empty());
        before = 0;
        file = 0;
        for (const qm::RunProgress& p : pooled.progress) {
            EXPECT_EQ(p.totalBytes, total);
            EXPECT_GE(p.doneBytes, before);
            EXPECT_LE(p.doneBytes, total);
            EXPECT_GE(p.file, file);
            before = p.doneBytes;
            file = p.file;
        }
        EXPECT_EQ(pooled.progress.back().doneBytes, total);
        EXPECT_EQ(pooled.lastPath, folder.path("b.txt"));
    }
}

// The total must be smaller than the sum of all four files, and the count must still reach it. Had
// the total included the other shard's files, the count would end below it and never show a
// finished run.
TEST(RunControl, AShardsProgressCountsItsOwnFiles)
{
    TaskFolder folder;
    qm::TaskFileList list;
    std::uint64_t all = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        folder.write(name, numberedLines(300 << 10, i));
        list.push_back(folder.path(name));
        all += folder.read(name).size();
    }
    qm::TaskSettings settings;
    replaceTask(settings);
    qm::RunOptions options;
    // The index counts from 0, so this is the second of two shards. It gets the full list and
    // picks its own files from it.
    options.shardIndex = 1;
    options.shardCount = 2;
    std::vector<qm::RunProgress> progress;
    qm::RunCallbacks callbacks;
    callbacks.bytes = [&](const qm::RunProgress& p) { progress.push_back(p); };
    qm::RunTaskFiles(settings, list, folder.dataFolder(), 4, options, callbacks);
    ASSERT_FALSE(progress.empty());
    EXPECT_LT(progress.back().totalBytes, all);
    EXPECT_EQ(progress.back().doneBytes, progress.back().totalBytes);
}

// Every third of many lines holds "lorem": long enough for blocks of lines.
std::string manyLines()
{
    // i % 3 == 0 holds for 10000 of the 30000 numbers, which is the count of "lorem" expected
    // below.
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += i % 3 == 0 ? "a lorem b " + std::to_string(i) + "\r\n" : "line " + std::to_string(i) + "\r\n";
    return text;
}

// Each case runs one task on a missing file followed by a real one, then compares the report with
// the files on disk. A figure that does not apply to the task must be -1, which keeps it apart
// from a true 0.
TEST(RunReport, SaysWhatEachFileGaveInListOrder)
{
    struct Case {
        const char* name;
        // A std::function because many of the setters capture the helper `whole`, which a plain
        // function pointer cannot do.
        std::function<void(qm::TaskSettings&)> set;
        std::string input;
        std::vector<std::string> outputs; // relative to the root, in order
        std::int64_t changedLines; // for Find and Replace, the replacements
        // Counts the files a division left and not the pieces written: three rows that all go to
        // same.txt make 1, and an empty input makes 0.
        std::int64_t parts;
        std::int64_t mergedLines;
    };
    // "ab" stands here three times but on two lines only, so a count of replacements cannot be
    // mistaken for one of changed lines.
    const std::string three = crlf({"ab1", "cd", "ab ab2"});
    const auto whole = [](qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; };
    // "ine 1" matches the "line N" lines whose number begins with 1. Below 30000 there are 1 + 10
    // + 100 + 1000 + 10000 = 11111 such numbers, of which 0 + 3 + 33 + 333 + 3333 = 3702 divide by
    // three and are "lorem" lines instead, leaving 7409. Replacing "ab" by itself counts 0 despite
    // three matches. Taking out rows 2-9 of three merges the two that exist.
    const std::vector<Case> cases = {
        {"replace", [&](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "ab"; s.replace1 = "X"; }, three, {"a.txt.modify"}, 3, -1, -1},
        {"replace in blocks", [&](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "lorem"; s.replace1 = "L"; }, manyLines(), {"a.txt.modify"}, 10000, -1, -1},
        {"two pairs in blocks", [&](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "lorem"; s.replace1 = "LOREM"; s.find2 = "ine 1"; s.replace2 = "-"; }, manyLines(), {"a.txt.modify"}, 10000 + 7409, -1, -1},
        {"pairs that change nothing", [&](auto& s) { whole(s); s.pageCode = "4"; s.find1 = "ab"; s.replace1 = "ab"; }, three, {"a.txt.modify"}, 0, -1, -1},
        {"replace in place", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = "2-3"; s.columnRanges = "1-2"; s.pageCode = "4"; s.find1 = "ab"; s.replace1 = "X"; }, three, {"a.txt.modify"}, 1, -1, -1},
        {"calculate", [&](auto& s) { whole(s); s.pageCode = "3"; s.calcSteps = "+0,"; }, crlf({"1", "2.5", "7"}), {"a.txt.modify"}, 1, -1, -1},
        {"filter delete", [&](auto& s) { whole(s); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[0-9]"; }, three, {"a.txt.modify"}, 2, -1, -1},
        {"insert string", [&](auto& s) { whole(s); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "END"; }, three, {"a.txt.modify"}, 1, -1, -1},
        {"insert at a point and into a row", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = "2-1,3-3"; s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "I"; }, three, {"a.txt.modify"}, 2, -1, -1},
        {"take columns out", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "1"; s.columnRanges = "1-2"; s.pageCode = "5"; s.insertFilterCode = "2"; }, three, {"a.txt.modify"}, 3, -1, -1},
        {"divide by row", [&](auto& s) { whole(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "2"; }, three,
         {"a/divided file(00001).txt", "a/divided file(00002).txt"}, -1, 2, -1},
        {"divide into one name", [&](auto& s) { whole(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; s.fileNameTemplate = "same.txt"; }, three,
         {"a/same.txt"}, -1, 1, -1},
        {"divide an empty file", [&](auto& s) { whole(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; }, "", {}, -1, 0, -1},
        {"merge", [&](auto& s) { whole(s); s.pageCode = "6"; s.divideMergeCode = "5"; }, three,
         {"data/outcome/merge/merge-application-file.txt"}, -1, -1, 3},
        {"merge taken out", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = "2-9"; s.pageCode = "6"; s.divideMergeCode = "5"; }, three,
         {"data/outcome/merge/merge-application-file.txt"}, -1, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        folder.write("a.txt", c.input);
        qm::TaskSettings settings;
        c.set(settings);
        // The missing file comes first, so the report of a.txt has index 1 only if files passed
        // over keep their place in the list.
        const auto result = folder.run(settings, {"missing.txt", "a.txt"});
        ASSERT_EQ(result.reports.size(), 2u);
        const qm::FileReport& missing = result.reports[0];
        EXPECT_EQ(missing.index, 0);
        EXPECT_EQ(missing.input, folder.path("missing.txt"));
        EXPECT_TRUE(missing.outputs.empty());
        ASSERT_EQ(missing.problems.size(), 1u);
        // The problem is told twice, to the run and in the report of its file, in the same words.
        EXPECT_EQ(missing.problems[0], result.problems[0]);

        const qm::FileReport& report = result.reports[1];
        EXPECT_EQ(report.index, 1);
        EXPECT_EQ(report.input, folder.path("a.txt"));
        EXPECT_TRUE(report.problems.empty()) << testing::PrintToString(report.problems);
        EXPECT_FALSE(report.stopped);
        // An assertion, since the loop below uses the same index for both lists.
        ASSERT_EQ(report.outputs.size(), c.outputs.size());
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            EXPECT_EQ(report.outputs[i].path, folder.path(c.outputs[i]));
            EXPECT_EQ(report.outputs[i].bytes, folder.read(c.outputs[i]).size()) << c.outputs[i];
        }
        // Only Find and Replace reports replacements; the other tasks use changedLines. The figure
        // not in use must stay at -1.
        const bool replace = settings.pageCode == "4";
        EXPECT_EQ(replace ? report.replacements : report.changedLines, c.changedLines);
        EXPECT_EQ(replace ? report.changedLines : report.replacements, -1);
        EXPECT_EQ(report.parts, c.parts);
        EXPECT_EQ(report.mergedLines, c.mergedLines);
    }
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    // The mask drops the file type and keeps the set-id and sticky bits. 0xFFFF has bits outside
    // 07777, so a file that cannot be read by stat never equals an expected mode.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// The widest permission bits an output had while it was written.
mode_t g_widestWhileWritten = 0;
// Takes the place of the writer's write call. It looks at the mode before passing the data on, so
// even the first byte is covered, and it gathers the bits with OR, so a mode that was wide only
// for a moment still shows at the end.
ssize_t noteModeAndWrite(int fd, const void* data, std::size_t size)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        g_widestWhileWritten |= st.st_mode & 07777;
    return ::write(fd, data, size);
}

// Sets the umask for a scope and puts the old one back at its end, also when an assertion leaves
// the test early. The umask belongs to the whole process, so other threads see it as well.
class Umask {
public:
    // umask returns the mask it replaces, which is the only value needed to undo the change.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The expected mode is the input's permission bits without those in the umask: 0666 under 022
// gives 0644, and 0640 under 077 gives 0600. Checking only the finished file would miss one that
// was open to others while it was being written.
TEST(RunModes, AResultHasItsInputsPermissionBitsFromItsFirstByte)
{
    struct Case {
        mode_t umask;
        mode_t input;
        mode_t result;
    };
    const Case cases[] = {
        {022, 0600, 0600}, {022, 0640, 0640}, {022, 0755, 0755}, {022, 0666, 0644},
        {022, 04755, 0755}, // no set-id bit is passed on
        {077, 0640, 0600},
    };
    const auto copy = [](qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "4"; s.find1 = "a"; s.replace1 = "b"; };
    const auto parts = [](qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; };
    qm::LineWriter::setWriteFunctionForTesting(&noteModeAndWrite);
    for (const auto creation : {qm::AtomicFile::Creation::Best, qm::AtomicFile::Creation::Named}) {
        qm::AtomicFile::setCreationForTesting(creation);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " input " << c.input);
            // Declared before the folder, so the mask already holds while the fixture creates its
            // files.
            const Umask mask(c.umask);
            TaskFolder folder;
            folder.write("a.txt", crlf({"a", "a"}));
            ::chmod(folder.path("a.txt").c_str(), c.input);
            // A copy made before by a version that gave every copy 0644 is narrowed too.
            folder.write("a.txt.modify", "old");
            ::chmod(folder.path("a.txt.modify").c_str(), 0644);
            // The plus turns each lambda into a function pointer; without it the two would have
            // different types and could not share one list.
            for (const auto set : {+copy, +parts}) {
                qm::TaskSettings settings;
                set(settings);
                // Cleared for each run, because the bits are only ever added.
                g_widestWhileWritten = 0;
                const auto result = folder.run(settings, {"a.txt"});
                ASSERT_TRUE(result.problems.empty()) << testing::PrintToString(result.problems);
                // Any bit outside the expected mode fails: with 0600 expected, a write at 0644
                // leaves 0044.
                EXPECT_EQ(g_widestWhileWritten & ~c.result, 0u) << std::oct << g_widestWhileWritten;
            }
            EXPECT_EQ(modeOf(folder.path("a.txt.modify")), c.result);
            EXPECT_EQ(modeOf(folder.path("a/divided file(00001).txt")), c.result);
            EXPECT_EQ(modeOf(folder.path("a/divided file(00002).txt")), c.result);
            // The input keeps its own mode in full, including the set-id bit that its results do
            // not get.
            EXPECT_EQ(modeOf(folder.path("a.txt")), c.input);
        }
    }
    qm::AtomicFile::setCreationForTesting(qm::AtomicFile::Creation::Best);
    qm::LineWriter::setWriteFunctionForTesting(nullptr);
}

// Only the write bits of the umask count for a part folder. Under 077 a folder of 0777 loses 022
// and becomes 0755, while its read and search bits for others stay, which an ordinary mkdir under
// that umask would have removed.
TEST(RunModes, APartFolderHasItsInputFoldersBitsLessTheWriteBitsTheUmaskRemoves)
{
    struct Case {
        mode_t umask;
        mode_t inputFolder;
        mode_t partFolder;
    };
    const Case cases[] = {{022, 0750, 0750}, {022, 0777, 0755}, {077, 0755, 0755}, {077, 0777, 0755}, {002, 0700, 0700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " folder " << c.inputFolder);
        const Umask mask(c.umask);
        TaskFolder folder;
        // The input lies in a folder of its own, so that the mode of that folder can be set
        // without touching the root.
        folder.write("in/a.txt", crlf({"a"}));
        ::chmod(folder.path("in").c_str(), c.inputFolder);
        qm::TaskSettings settings;
        settings.pageCode = "6";
        settings.divideMergeCode = "1";
        settings.rowsPerFile = "1";
        ASSERT_TRUE(folder.run(settings, {"in/a.txt"}).problems.empty());
        EXPECT_EQ(modeOf(folder.path("in/a")), c.partFolder);
    }
    // A part folder that is there already keeps its bits.
    TaskFolder folder;
    folder.write("a.txt", crlf({"a"}));
    fs::create_directory(folder.path("a"));
    ::chmod(folder.path("a").c_str(), 0700);
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "1";
    settings.rowsPerFile = "1";
    folder.run(settings, {"a.txt"});
    EXPECT_EQ(modeOf(folder.path("a")), 0700u);
}

// The merge file gets only the bits that all its inputs share: 0644 and 0600 give 0600. Otherwise
// the text of the private file could be read through the merge.
TEST(RunModes, TheMergeFileIsNoMoreOpenThanAnyFileItHolds)
{
    const Umask mask(022);
    TaskFolder folder;
    folder.write("open.txt", crlf({"open"}));
    folder.write("private.txt", crlf({"private"}));
    ::chmod(folder.path("open.txt").c_str(), 0644);
    ::chmod(folder.path("private.txt").c_str(), 0600);
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    folder.run(settings, {"open.txt"});
    const std::string merge = folder.path("data/outcome/merge/merge-application-file.txt");
    EXPECT_EQ(modeOf(merge), 0644u);
    // This run finds the merge file of the first one at 0644, so it also shows that an existing
    // file is narrowed and not left with its old mode.
    folder.run(settings, {"open.txt", "private.txt"});
    EXPECT_EQ(modeOf(merge), 0600u);
    // "open" appears once although it was merged in both runs: a new merge replaces the earlier
    // one and is not added to it.
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), crlf({"open", "private"}));
}

} // namespace
