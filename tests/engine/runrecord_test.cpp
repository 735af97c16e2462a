// SPDX-License-Identifier: MIT
// The run record: written whole, read strictly, and the results it lists verified and removed.
#include "runfixture.h"

#include "base/fileio.h"
#include "engine/runrecord.h"

#include <algorithm>
#include <set>

using qmtest::crlf;
using qmtest::TaskFolder;
namespace fs = std::filesystem;

namespace {

// Runs the task over the inputs with a recorder and returns its record (the recorder's list
// kept `block` bytes at a time in a scratch file).
qm::RunRecord recordedRun(const TaskFolder& folder, const qm::TaskSettings& settings,
                          const std::vector<std::string>& inputs, int jobs = 0,
                          std::size_t block = std::size_t(1) << 20)
{
    // Full paths, while `folder.run` below takes the bare names. The list goes only to
    // `inputsAsOpened`, which matches it with what the recorder saw.
    qm::TaskFileList list;
    for (const std::string& input : inputs)
        list.push_back(folder.path(input));
    // Taken before the run begins, since the record carries it as the start time.
    const std::string started = qm::RecordTimeNow();
    qm::RunRecorder recorder(folder.path(""), block);
    qm::RunOptions options;
    options.jobs = jobs;
    // The options hold a bare pointer, so the recorder has to outlive the run. It is read again
    // afterwards, when the record is made from it.
    options.sink = &recorder;
    const auto result = folder.run(settings, inputs, options);
    // As RecordedRun takes them: the inputs as the run opened them.
    return qm::RecordOfRun("t", started, settings, options, result.summary, recorder.inputsAsOpened(list), recorder);
}

// Settings that give every input row a part file of its own, in a folder named after the input:
// two rows in a.txt become two results under a/. The tests count their expected results from this.
qm::TaskSettings divideTask()
{
    qm::TaskSettings s;
    s.pageCode = "6";
    s.divideMergeCode = "1";
    s.rowsPerFile = "1";
    return s;
}

} // namespace

// Takes a record through the full round: made by a run, written under the data folder, read back
// and listed. One input is missing on purpose, so the record also has to carry a problem.
TEST(RunRecord, WrittenAndReadBackAsItWas)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2"}));
    folder.write("b.txt", crlf({"3"}));
    qm::TaskSettings settings = divideTask();
    // A quote, a tab, a backslash, a control byte and a two-byte UTF-8 letter: the characters that
    // are lost or break the text if the writer and the reader don't agree on escaping.
    settings.find1 = "a \"quoted\"\ttab\\ and \x01 and caf\xc3\xa9";
    const qm::RunRecord record = recordedRun(folder, settings, {"a.txt", "b.txt", "missing.txt"});
    // Two parts from a.txt, one from b.txt and none from the missing file.
    ASSERT_EQ(record.outputs.size(), 3u);
    // Made in the order the files were taken up, which the threads of a run do in any order.
    std::vector<std::string> folders = record.folders;
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{folder.path("a"), folder.path("b")}));
    ASSERT_EQ(record.inputs.size(), 3u);
    // A missing input is not dropped from the record: it keeps its place in the list, marked as
    // not present, and counts as the one problem.
    EXPECT_FALSE(record.inputs[2].present);
    EXPECT_EQ(record.problems, 1);

    std::string path, error;
    ASSERT_TRUE(qm::WriteRunRecord(folder.dataFolder(), record, path, error)) << error;
    // The last folder is the task name that `recordedRun` gives, "t".
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder.dataFolder()) / "runs" / "t");
    qm::RunRecord read;
    ASSERT_TRUE(qm::ReadRunRecord(path, read, error)) << error;
    // Comparing the formatted texts covers every field the writer puts out. The settings are
    // compared as values too, since a fault shared by both texts would not show here.
    EXPECT_EQ(qm::FormatRunRecord(read), qm::FormatRunRecord(record));
    EXPECT_EQ(read.settings, settings);
    EXPECT_EQ(qm::ListRunRecords(folder.dataFolder(), "t"), std::vector<std::string>{path});
}

// A refused record must leave the caller's own as it was. Each attempt therefore starts from a
// copy whose task is "kept", and that name has to survive the failed parse.
TEST(RunRecord, ACutOffDamagedOrUnknownRecordIsRefusedAndChangesNothing)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2"}));
    const std::string text = qm::FormatRunRecord(recordedRun(folder, divideTask(), {"a.txt"}));
    qm::RunRecord kept;
    kept.task = "kept";
    std::string error;
    // Stops one short of the full length, so every proper beginning of the text is tried, from the
    // empty one to the one that lacks only its last byte.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        qm::RunRecord record = kept;
        // An assertion and not an expectation: one length that is wrongly accepted ends the test
        // instead of reporting again for each length after it.
        ASSERT_FALSE(qm::ParseRunRecord(text.substr(0, cut), record, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(record.task, "kept");
    }
    // Works on a copy and changes only the first match, so each damage stands alone. `EXPECT_NE`
    // is used because `ASSERT_NE` returns without a value, which a lambda that returns a string
    // can't do. A pattern that isn't found also makes `replace` throw, so a changed format can't
    // pass unnoticed.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string damaged = text;
        const std::size_t at = damaged.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return damaged.replace(at, from.size(), to);
    };
    // Each damaged text is paired with words its error message must hold. The last one takes the
    // first entry out of the settings list, leaving it one short.
    const std::vector<std::pair<std::string, std::string>> damages = {
        {replaced("\"version\": 1", "\"version\": 2"), "version 2"},
        {replaced("\"version\": 1,", ""), "\"version\""},
        {replaced("\"files\": 1", "\"files\": 1.5"), "whole numbers"},
        {replaced("\"files\": 1", "\"files\": -1"), "out of range"},
        {replaced("\"lineEnds\": \"auto\"", "\"lineEnds\": \"cr\""), "lineEnds"},
        {replaced("\"stopped\": false", "\"stopped\": false, \"stopped\": true"), "twice"},
        {replaced("\"xxh3\": \"", "\"xxh3\": \"g"), "checksum"},
        {text + "{}\n", "after the record"},
        {replaced("\"settings\": [\"1\", ", "\"settings\": ["), "30 fields"},
    };
    for (const auto& [damaged, why] : damages) {
        qm::RunRecord record = kept;
        EXPECT_FALSE(qm::ParseRunRecord(damaged, record, error)) << why;
        // Looking for the reason shows that the text was refused for this damage and not for some
        // other fault the replacement brought in.
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_EQ(record.task, "kept");
    }
}

TEST(RunRecord, VerifyAndRemoveTouchOnlyResultsStillAsWritten)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1", "2", "3", "4"}));
    folder.write("b.txt", crlf({"x"}));
    folder.write("elsewhere.txt", "a file of the user's");
    const qm::RunRecord record = recordedRun(folder, divideTask(), {"a.txt", "b.txt"});
    // Four rows in a.txt and one in b.txt, each a part of its own.
    ASSERT_EQ(record.outputs.size(), 5u);
    // Everything must verify before anything is touched, or the states found further down would
    // prove nothing.
    for (const qm::VerifyLine& line : qm::VerifyRun(record))
        EXPECT_EQ(line.state, qm::FileState::Same) << line.path;

    // The start of the part names: with "1).txt" added it gives "divided file(00001).txt".
    const std::string part = "divided file(0000";
    folder.write("a/" + part + "1).txt", "edited\r\n");                                             // edited
    // The content lives on under another name, but a result is known by its path: the part counts
    // as missing, and moved.txt must be left alone.
    fs::rename(folder.path("a/" + part + "2).txt"), folder.path("moved.txt"));                       // moved
    // The part has to go first, since `create_symlink` fails when its path already exists.
    fs::remove(folder.path("a/" + part + "3).txt"));                                                 // a link
    fs::create_symlink(folder.path("elsewhere.txt"), folder.path("a/" + part + "3).txt"));
    // A file the record doesn't list. It must survive, and it keeps folder b from being removed.
    folder.write("b/mine.txt", "the user's own file");
    folder.write("a.txt", crlf({"1", "2", "3", "changed"}));

    // `VerifyRun` reports inputs as well as results, so the states are looked up by path and not
    // by position.
    std::map<std::string, qm::FileState> states;
    for (const qm::VerifyLine& line : qm::VerifyRun(record))
        states[line.path] = line.state;
    EXPECT_EQ(states[folder.path("a.txt")], qm::FileState::Changed);
    EXPECT_EQ(states[folder.path("b.txt")], qm::FileState::Same);
    EXPECT_EQ(states[folder.path("a/" + part + "1).txt")], qm::FileState::Changed);
    EXPECT_EQ(states[folder.path("a/" + part + "2).txt")], qm::FileState::Missing);
    EXPECT_EQ(states[folder.path("a/" + part + "3).txt")], qm::FileState::Link);
    EXPECT_EQ(states[folder.path("a/" + part + "4).txt")], qm::FileState::Same);

    // Of the five results, only part 4 of a.txt and the part of b.txt are still as written. The
    // other three, edited, moved away and replaced by a link, are reported as kept.
    const qm::RemoveResult removed = qm::RemoveRunOutputs(record);
    // In the order the results were finished, which files on several threads do in any order.
    std::vector<std::string> gone = removed.removed;
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string>{folder.path("a/" + part + "4).txt"), folder.path("b/" + part + "1).txt")}));
    EXPECT_EQ(removed.kept.size(), 3u);
    EXPECT_TRUE(removed.foldersRemoved.empty()); // each still holds a file
    EXPECT_TRUE(removed.problems.empty());
    // The link's target must be untouched as well, not just the link.
    EXPECT_EQ(folder.read("elsewhere.txt"), "a file of the user's");
    EXPECT_EQ(folder.read("b/mine.txt"), "the user's own file");
    EXPECT_TRUE(folder.exists("moved.txt"));
    EXPECT_TRUE(folder.exists("a.txt"));
    EXPECT_TRUE(folder.exists("b.txt"));

    // Once the user's file is gone the folder is empty and goes with the next removal.
    fs::remove(folder.path("b/mine.txt"));
    // The same record is used a second time, with both removed parts already gone. Folder a still
    // holds the edited part and the link, so only b goes.
    EXPECT_EQ(qm::RemoveRunOutputs(record).foldersRemoved, std::vector<std::string>{folder.path("b")});
}

TEST(RunRecord, AResultThatIsAlsoAnInputIsNeverRemoved)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"1"}));
    qm::RunRecord record = recordedRun(folder, divideTask(), {"a.txt"});
    // A record that names an input as a result (edited by hand, say).
    qm::RecordedOutput input;
    input.path = folder.path("a.txt");
    std::string error;
    // The real checksum and size are taken so that the entry looks like an unchanged result. Only
    // its being an input can then keep it from removal.
    ASSERT_TRUE(qm::FileChecksum(input.path, input.checksum, &input.size, error));
    record.outputs.push_back(input);
    const qm::RemoveResult removed = qm::RemoveRunOutputs(record);
    EXPECT_EQ(removed.removed.size(), 1u);
    // Asserted because the next line reads the first entry.
    ASSERT_EQ(removed.kept.size(), 1u);
    EXPECT_TRUE(removed.kept[0].isInput);
    EXPECT_TRUE(folder.exists("a.txt"));
    // The genuine part was the only file in its folder, so the folder goes with it.
    EXPECT_EQ(removed.foldersRemoved, std::vector<std::string>{folder.path("a")});
}

TEST(RunRecord, ChecksumsTakenWhileRunningAreThoseOfTheFiles)
{
    // `set` changes a default-made `TaskSettings`, so each case names only the fields it needs.
    struct Case {
        const char* name;
        std::function<void(qm::TaskSettings&)> set;
    };
    const std::vector<Case> cases = {
        {"replace", [](auto& s) { s.pageCode = "4"; s.find1 = "1"; s.replace1 = "one"; }},
        {"rows taken out stop reading early", [](auto& s) { s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = "1-1"; s.pageCode = "4"; }},
        {"divide by column reads twice", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "1"; }},
        {"merge with an unreadable file cut out", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "5"; }},
        {"no operation", [](auto& s) { s.pageCode = "5"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFolder folder;
        std::string big;
        // 40000 rows come to 668890 bytes, so an operation that needs only the first rows can
        // leave much of the file unread. The recorded checksum must cover the whole file even
        // then.
        for (int i = 0; i < 40000; ++i)
            big += std::to_string(i) + " some text\r\n";
        folder.write("a.txt", big);
        folder.write("b.txt", crlf({"12", "3"}));
        qm::TaskSettings settings;
        c.set(settings);
        // The missing file stands between the two real ones, so the run has to carry on past it.
        const qm::RunRecord record = recordedRun(folder, settings, {"a.txt", "missing.txt", "b.txt"});
        for (const qm::RecordedInput& input : record.inputs) {
            std::string checksum, error;
            // Each checksum gathered during the run is compared with one taken afresh from the
            // file. The missing input has none to compare.
            if (input.present && qm::FileChecksum(input.path, checksum, nullptr, error)) {
                EXPECT_EQ(input.checksum, checksum) << input.path;
            }
        }
        // This covers the results too. The missing file is left out, as it can't be found the
        // same.
        for (const qm::VerifyLine& line : qm::VerifyRun(record))
            if (line.path != folder.path("missing.txt")) {
                EXPECT_EQ(line.state, qm::FileState::Same) << line.path;
            }
    }
}

// The values records hold are XXH3-64 as every earlier version wrote them, whichever vector unit
// computes them: a record written before still verifies.
TEST(RunRecord, ChecksumsKeepTheirValues)
{
    TaskFolder folder;
    std::string longText(300000, ' ');
    // The pattern is 16 characters long with its line end, so the text is 18750 equal rows.
    for (std::size_t i = 0; i < longText.size(); ++i)
        longText[i] = "0123456789 abc\r\n"[i % 16];
    // Fixed values and not computed ones: a checksum that changed everywhere at once would still
    // agree with itself. One text is 12 bytes and the other 300000, since XXH3 handles short and
    // long input in different ways.
    const std::pair<std::string, const char*> cases[] = {
        {"Vell down!\r\n", "d4b479058f94d7ce"},
        {longText, "e3b26ecbee4b3ab5"},
    };
    for (const auto& [text, expected] : cases) {
        folder.write("a.txt", text);
        std::string checksum, error;
        ASSERT_TRUE(qm::FileChecksum(folder.path("a.txt"), checksum, nullptr, error)) << error;
        EXPECT_EQ(checksum, expected);
        // Taken as a run reads the file and writes its unchanged copy.
        qm::TaskSettings settings;
        settings.pageCode = "4";
        // Neither text holds this byte, so nothing is replaced and the result equals its input.
        // One expected value therefore serves for both the checksum taken while reading and the
        // one taken while writing.
        settings.find1 = "\x01";
        settings.replace1 = "x";
        const qm::RunRecord record = recordedRun(folder, settings, {"a.txt"});
        ASSERT_EQ(record.inputs.size(), 1u);
        EXPECT_EQ(record.inputs[0].checksum, expected);
        ASSERT_EQ(record.outputs.size(), 1u);
        EXPECT_EQ(record.outputs[0].checksum, expected);
    }
}

// Results are listed file by file in list order, each file's as they were made, whatever order
// the threads finished in; a list longer than the scratch file's block reads back whole.
TEST(RunRecord, ResultsAreListedInTheRunsOrderWhateverTheThreads)
{
    TaskFolder folder;
    std::string big;
    for (int i = 0; i < 30000; ++i)
        big += std::to_string(i) + " some text to divide\r\n";
    folder.write("a.txt", big); // the first file takes longest: those after it finish first
    std::vector<std::string> inputs = {"a.txt"};
    // Twelve small files of three rows, each fewer than the 1000 rows a part holds, so each gives
    // a single part.
    for (int i = 0; i < 12; ++i) {
        inputs.push_back("s" + std::to_string(i) + ".txt");
        folder.write(inputs.back(), crlf({"1", "2", "3"}));
    }
    qm::TaskSettings settings = divideTask();
    settings.rowsPerFile = "1000";
    std::vector<std::string> expected;
    // 30000 rows at 1000 each make 30 parts. Numbers are padded to five digits: 9 gives "00009"
    // and 10 gives "00010".
    for (int part = 1; part <= 30; ++part)
        expected.push_back(folder.path("a/divided file(" + std::string(part < 10 ? "0000" : "000") + std::to_string(part) + ").txt"));
    // Cutting the four characters of ".txt" gives the folder name: s0.txt goes to s0/.
    for (std::size_t i = 1; i < inputs.size(); ++i)
        expected.push_back(folder.path(inputs[i].substr(0, inputs[i].size() - 4) + "/divided file(00001).txt"));
    std::string text;
    // One thread first, then several, up to one for each of the 13 inputs. Blocks of 1 and 300
    // bytes are far smaller than the list, so it has to span many of them.
    for (const auto& [jobs, block] : {std::pair{1, std::size_t(1) << 20}, {4, 1}, {4, 300}, {13, std::size_t(1) << 20}}) {
        SCOPED_TRACE(jobs);
        SCOPED_TRACE(block);
        qm::RunRecord record = recordedRun(folder, settings, inputs, jobs, block);
        std::vector<std::string> listed;
        for (const qm::RecordedOutput& output : record.outputs)
            listed.push_back(output.path);
        EXPECT_EQ(listed, expected);
        for (const qm::VerifyLine& line : qm::VerifyRun(record))
            EXPECT_EQ(line.state, qm::FileState::Same) << line.path;
        // The start time differs from run to run. With it cleared, the records must format to the
        // same text, and the first pass sets the text the later ones are held to.
        record.started.clear();
        if (text.empty())
            text = qm::FormatRunRecord(record);
        EXPECT_EQ(qm::FormatRunRecord(record), text);
        // The next run makes every part and folder anew.
        EXPECT_EQ(qm::RemoveRunOutputs(record).foldersRemoved.size(), inputs.size());
    }
}

// A result made again by a later file of the run is listed once, as it stands last: a file
// listed twice, two files dividing into one part folder, a merge list longer than its count.
TEST(RunRecord, AResultMadeAgainIsListedOnceAsItStandsLast)
{
    // `results` counts the different files left at the end, not the times one was written.
    struct Case {
        const char* name;
        std::function<void(qm::TaskSettings&)> set;
        std::vector<std::string> inputs;
        std::size_t results;
    };
    // In "one part folder", a.txt and a.csv both divide into a/ with two rows each: four parts are
    // written but two paths remain. In "a divide listed twice", a.txt leaves two parts and b.txt
    // one, so three.
    const std::vector<Case> cases = {
        {"a file listed twice", [](auto& s) { s.pageCode = "4"; s.find1 = "1"; s.replace1 = "one"; },
         {"a.txt", "b.txt", "a.txt"}, 2},
        {"one part folder", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; },
         {"a.txt", "a.csv"}, 2},
        {"a divide listed twice", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; },
         {"a.txt", "b.txt", "a.txt"}, 3},
        {"merged twice", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "5"; }, {"a.txt", "a.csv", "b.txt"}, 1},
    };
    for (const Case& c : cases) {
        for (const int jobs : {1, 4}) {
            for (const std::size_t block : {std::size_t(1), std::size_t(1) << 20}) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(jobs);
                SCOPED_TRACE(block);
                // A new folder for each combination, so no results from an earlier one can be
                // mistaken for this run's.
                TaskFolder folder;
                folder.write("a.txt", crlf({"1", "2"}));
                folder.write("a.csv", crlf({"21", "12"}));
                folder.write("b.txt", crlf({"13"}));
                qm::TaskSettings settings;
                c.set(settings);
                qm::TaskFileList list;
                for (const std::string& input : c.inputs)
                    list.push_back(folder.path(input));
                // Made here and not through `recordedRun`, because the recorder is needed again
                // when the record is written and one case passes a merge count.
                qm::RunRecorder recorder(folder.path(""), block);
                qm::RunOptions options;
                options.jobs = jobs;
                options.sink = &recorder;
                // A merge count short of the list: the merge file is made, then made again.
                const auto result = folder.run(settings, c.inputs, options, c.name == std::string("merged twice") ? 2 : -1);
                qm::RunRecord record = qm::RecordOfRun("t", qm::RecordTimeNow(), settings, options, result.summary,
                                                       recorder.inputsAsOpened(list), recorder);
                std::set<std::string> paths;
                for (const qm::RecordedOutput& output : record.outputs)
                    paths.insert(output.path);
                EXPECT_EQ(record.outputs.size(), c.results);
                // A set drops duplicates, so equal sizes mean no path is listed twice.
                EXPECT_EQ(paths.size(), record.outputs.size());
                // Each input once, in list order.
                ASSERT_EQ(record.inputs.size(), std::set<std::string>(c.inputs.begin(), c.inputs.end()).size());
                EXPECT_EQ(record.inputs[0].path, folder.path(c.inputs[0]));
                EXPECT_EQ(record.inputs[1].path, folder.path(c.inputs[1]));
                // A checksum kept from the earlier writing of a file would show here as a changed
                // result.
                for (const qm::VerifyLine& line : qm::VerifyRun(record))
                    EXPECT_EQ(line.state, qm::FileState::Same) << line.path;
                // The record written from the recorder's list is the one made from its results.
                std::string path, error;
                ASSERT_TRUE(qm::WriteRunRecord(folder.dataFolder(), record, path, error, &recorder)) << error;
                // `folder.read` takes a path inside the test folder, so the full path of the
                // record is made relative first.
                EXPECT_EQ(folder.read(fs::relative(path, folder.path("")).string()), qm::FormatRunRecord(record));
            }
        }
    }
}
