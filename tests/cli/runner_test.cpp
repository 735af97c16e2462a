// quillmere-run as a user calls it: its two forms, its output, its exit codes.
#include "base/json.h"
#include "base/simd.h"
#include "taskdef/tasksettings.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Outside the range of exit codes, 0 to 255, so it cannot be mistaken for one.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file; tests for which
// the difference matters ask fs::exists as well.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the parent folders as needed and replaces an existing file. The stream is closed before
// the function returns, so a runner started next sees all the bytes.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Inside single quotes the shell treats no character but the single quote itself as special. Each
// one closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Drives the built program from outside. A test writes its inputs below the temporary root, stores
// a task with saveTask, calls run with a command line, and compares the exit code, both output
// streams and the files found afterwards.
class Runner : public testing::Test {
protected:

    // Runs quillmere-run (or the copy `exe`) with the arguments (already quoted as needed) under
    // `prefix` (such as a ulimit), with standard output and error captured.
    Outcome run(const std::string& args, const std::string& prefix = "", const std::string& exe = QUILLMERE_RUN_EXE,
                const std::string& stdoutTo = "")
    {
        // The captures lie directly in the root and are removed once read, so listings of "in" or
        // of the whole root taken before and after a run do not differ because of them.
        const fs::path err = m_root / "stderr";
        const fs::path out = stdoutTo.empty() ? m_root / "stdout" : fs::path(stdoutTo);
        // The prefix goes in unquoted, so it may hold variable assignments, an env call, or a
        // ulimit command that ends in its own semicolon and limits the shell that starts the
        // program next. Input from /dev/null keeps a run from waiting for the keyboard.
        const std::string command = prefix + " " + shellQuote(exe) + " " + args + " >"
            + shellQuote(out.string()) + " 2>" + shellQuote(err.string()) + " </dev/null";
        // The command is quoted once more so that the shell started by system() hands it on as a
        // single argument, and only the inner sh splits it and applies the redirections.
        const int raw = std::system(("sh -c " + shellQuote(command)).c_str());
        Outcome o;
        // A program killed by a signal gives -1 here or, where a shell reports it, 128 plus the
        // signal number; neither passes for the 0, 1 or 2 the tests expect.
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.err = readFile(err);
        fs::remove(err);
        // A target given by the caller may be a device such as /dev/full, which must be neither
        // read nor removed; out stays empty then.
        if (stdoutTo.empty()) {
            o.out = readFile(out);
            fs::remove(out);
        }
        return o;
    }

    std::string path(const std::string& relative) const { return (m_root / relative).string(); }

    // A task in DATA/task over the given inputs.
    void saveTask(const std::string& taskText, const qm::TaskSettings& settings, const std::vector<std::string>& inputs)
    {
        std::string error;
        fs::create_directories(path("data/task"));
        // The stem comes from the library, so a name that cannot be a file name as it stands is
        // mapped in the same way for the test as for the library's other users.
        const std::string stem = qm::TaskFileStem(path("data"), taskText);
        // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void.
        // A failed save marks the test as failed, but control goes back to the caller, which
        // continues.
        ASSERT_TRUE(qm::WriteTaskSettings(stem + ".ttp", settings, error)) << error;
        qm::TaskFileList list;
        // The list holds full paths in the order given; merges depend on that order.
        for (const std::string& input : inputs)
            list.push_back(path(input));
        ASSERT_TRUE(qm::WriteTaskFileList(stem + ".edt", list, error)) << error;
    }

    qm::test::TempDir m_temp;
    // Must follow m_temp, from which it is initialised.
    const fs::path m_root = m_temp.root();
};

// The task most tests share: each "a" becomes "A", and the result goes beside the input under its
// name plus ".modify". The replacement is as long as the text found, so a result has the same
// number of bytes as its input.
qm::TaskSettings replaceTask()
{
    qm::TaskSettings s;
    s.pageCode = "4";
    s.find1 = "a";
    s.replace1 = "A";
    return s;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size is compared first: for a tail longer than the text the subtraction would wrap
    // around, and compare throws when its start lies past the end.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST_F(Runner, RunsATaskByNameAndByItsTwoFiles)
{
    writeFile(path("in/a.txt"), "abc\r\n");
    saveTask("my/task", replaceTask(), {"in/a.txt"}); // "/" maps to a file name in DATA/task
    EXPECT_TRUE(fs::exists(path("data/task/my_task.ttp")));

    Outcome o = run("--data-folder " + shellQuote(path("data")) + " " + shellQuote("my/task"));
    EXPECT_EQ(o.status, 0) << o.err;
    // The report: a line per file, then the end.
    EXPECT_EQ(o.out, "\"" + path("in/a.txt") + "\": \"" + path("in/a.txt.modify") + "\" (5 bytes, 1 replacement)\n"
                     "Vell down!\n");
    EXPECT_EQ(o.err, ""); // not a terminal: no progress line
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc\r\n");

    // Removed so that the file read below can only come from the second run.
    fs::remove(path("in/a.txt.modify"));
    // With both files named there is no task name to look up and no data folder to give. The added
    // option turns the input's "\r\n" into "\n" in the result.
    o = run("--unix-lines --settings " + shellQuote(path("data/task/my_task.ttp")) + " --files "
            + shellQuote(path("data/task/my_task.edt")));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc\n");
}

TEST_F(Runner, LineEndsAndEncodingOfTheFiles)
{
    // A Linux text file: by default its rows are its LF lines, and results keep LF.
    writeFile(path("in/a.txt"), "ab\nxa\n");
    // Limiting the replacement to row 2 makes the counting of rows visible: with LF rows "ab" is
    // row 1 and keeps its "a", while "xa" is row 2 and becomes "xA".
    qm::TaskSettings s = replaceTask();
    s.rangeMode = "2";
    s.rowRanges = "2-2";
    saveTask("t", s, {"in/a.txt"});
    const std::string data = "--data-folder " + shellQuote(path("data")) + " ";
    Outcome o = run(data + "t");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "ab\nxA\n");
    // Read as the original program reads it: one row, which row 2 does not reach.
    o = run(data + "--line-ends=crlf t");
    EXPECT_EQ(o.status, 0) << o.err;
    // The whole text is one row now, so neither "a" is changed. As that row has no CRLF of its
    // own, one is added at the end of the result.
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "ab\nxa\n\r\n");
    // The same option with its value as a separate argument; for this file lf gives what the
    // default gave.
    o = run(data + "--line-ends lf t");
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "ab\nxA\n");

    // The encoding given overrides the task's: "a" stands behind a GBK character in row 2.
    writeFile(path("in/a.txt"), "\xD6\xD0\r\n\xD6\xD0" "a\r\n");
    o = run(data + "--encoding=GBK t");
    EXPECT_EQ(o.status, 0) << o.err;
    // The two bytes before the "a" belong to one character and must come through untouched, as
    // must row 1.
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "\xD6\xD0\r\n\xD6\xD0" "A\r\n");
    // These three bytes are the euro sign in UTF-8. ISO-8859-1 has no code for it, so the
    // replacement itself cannot be written and the file becomes a problem, which gives exit code 1
    // and not the 2 of a usage error.
    s.replace1 = "\xE2\x82\xAC";
    saveTask("t", s, {"in/a.txt"});
    o = run(data + "--encoding=latin1 t");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot be written in ISO-8859-1"), std::string::npos) << o.err;
}

TEST_F(Runner, PrintsTheMergeFolderAndTheDataFolderComesFromTheEnvironment)
{
    writeFile(path("in/a.txt"), "a\r\n");
    writeFile(path("in/b.txt"), "b\r\n");
    qm::TaskSettings s;
    s.pageCode = "6";
    s.divideMergeCode = "5";
    saveTask("merge", s, {"in/a.txt", "in/b.txt"});
    // The assignment stands before the command, so the shell puts it into the environment of this
    // one run; no --data-folder is given that could supply the folder instead.
    const Outcome o = run("merge", "QUILLMERE_DATA_FOLDER=" + shellQuote(path("data")));
    EXPECT_EQ(o.status, 0) << o.err;
    // The folder is printed once, on a line of its own after the first file's report. Only the
    // last file's report names the finished merge, whose 6 bytes are the 3 of each input.
    EXPECT_EQ(o.out, "\"" + path("in/a.txt") + "\": 1 line added to the merge\n" + path("data/outcome/merge") + "\n\""
                         + path("in/b.txt") + "\": 1 line added to the merge; the merge file \""
                         + path("data/outcome/merge/merge-application-file.txt") + "\" is complete (6 bytes)\nVell down!\n");
    EXPECT_EQ(readFile(path("data/outcome/merge/merge-application-file.txt")), "a\r\nb\r\n");
}

// Splits one merge over three runs and joins the pieces; the joined file must equal all inputs in
// list order, which is what `all` collects.
TEST_F(Runner, ShardsOfAMergeAndTheirJoin)
{
    qm::TaskSettings s;
    s.pageCode = "6";
    s.divideMergeCode = "5";
    std::vector<std::string> inputs;
    std::string all;
    // Five inputs do not divide evenly by three, so the shards must differ in size.
    for (char c = 'a'; c <= 'e'; ++c) {
        inputs.push_back(std::string("in/") + c + ".txt");
        writeFile(path(inputs.back()), std::string(1, c) + "\r\n");
        all += std::string(1, c) + "\r\n";
    }
    saveTask("merge", s, inputs);
    const std::string data = "--data-folder " + shellQuote(path("data"));
    for (int i = 0; i < 3; ++i) {
        const Outcome o = run(data + " --shard=" + std::to_string(i) + "/3 merge");
        EXPECT_EQ(o.status, 0) << o.err;
        // No shard completes the merge.
        EXPECT_TRUE(endsWith(o.out, " added to the merge\nVell down!\n")) << o.out;
        // The folder's line belongs to a completed merge, so it must not appear for a single
        // shard.
        EXPECT_EQ(o.out.find(path("data/outcome/merge") + "\n"), std::string::npos) << o.out;
    }
    // A shard takes neighbouring inputs: shard 1 of 3, counted from 0, has the third and fourth.
    // Taking every third file instead would give it b and e, and joining the pieces one after
    // another would then break the order.
    EXPECT_EQ(readFile(path("data/outcome/merge/merge-application-file.txt.shard-1-of-3")), "c\r\nd\r\n");
    Outcome o = run(data + " --join-shards=3 merge");
    EXPECT_EQ(o.status, 0) << o.err;
    // A join reads no inputs, so it prints no line per file, only the folder and the end.
    EXPECT_EQ(o.out, path("data/outcome/merge") + "\nVell down!\n");
    EXPECT_EQ(readFile(path("data/outcome/merge/merge-application-file.txt")), all);

    // The pieces went with the join: a second join has none.
    o = run(data + " --join-shards=3 merge");
    EXPECT_EQ(o.status, 1);
    // The message names the first piece that is missing; the check after it makes sure that the
    // failed join leaves the finished merge as it was.
    EXPECT_NE(o.err.find("shard 0 of 3"), std::string::npos) << o.err;
    EXPECT_EQ(readFile(path("data/outcome/merge/merge-application-file.txt")), all);
}

TEST_F(Runner, AProblemFileIsNamedOnStandardErrorAndTheExitIsOne)
{
    writeFile(path("in/a.txt"), "a\r\n");
    // The missing file stands first, so a result for a.txt proves that the run went on after the
    // problem.
    saveTask("t", replaceTask(), {"in/missing.txt", "in/a.txt"});
    const Outcome o = run("--data-folder " + shellQuote(path("data")) + " t");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(endsWith(o.out, "Vell down!\n"));
    EXPECT_NE(o.err.find(path("in/missing.txt")), std::string::npos) << o.err;
    // One line break means one message: a problem is reported once, with nothing printed around
    // it.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "A\r\n");
}

TEST_F(Runner, AFileSizeLimitIsAWriteFailureNotACrash)
{
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    writeFile(path("in/a.txt"), big);
    saveTask("t", replaceTask(), {"in/a.txt"});
    // ulimit -f counts blocks of 512 or 1024 bytes: either way far below the 800 KB result.
    const Outcome o = run("--data-folder " + shellQuote(path("data")) + " t", "ulimit -f 100;");
    // A write past the limit raises SIGXFSZ, which by default ends the process. Exit code 1 with a
    // message that names the result shows that the runner took it as an ordinary write error.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(path("in/a.txt.modify")), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(path("in/a.txt.modify")));
    // The input is the only entry left: neither part of a result nor a temporary file stays beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("in")), fs::directory_iterator()), 1);
}

// Runs the same three inputs through two tasks, one that needs a line whole and one that does not,
// with the huge file in the middle so that the last input shows whether the run continues.
TEST_F(Runner, ALongLineIsStreamedOrReportedAndTheRunGoesOn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
#endif
    // One line of 300 MB (a sparse file of zeros, no disk used) under a 200 MB address space.
    writeFile(path("in/zeros.txt"), "");
    // Growing the file this way writes no data; it reads as 300 * 1024 * 1024 zero bytes without a
    // single line end.
    fs::resize_file(path("in/zeros.txt"), 300u << 20);
    writeFile(path("in/a.txt"), "a\r\n");
    writeFile(path("in/b.txt"), "b\r\n");
    const std::string data = "--data-folder " + shellQuote(path("data"));
    const std::vector<std::string> inputs = {"in/a.txt", "in/zeros.txt", "in/b.txt"};

    // A pattern over the whole line needs it whole: more than the limit, so that file is
    // reported and gets no result.
    qm::TaskSettings filter;
    filter.pageCode = "5";
    filter.insertFilterCode = "4";
    filter.filterPattern = "a";
    filter.filterReplacement = "A";
    saveTask("t", filter, inputs);
    // ulimit -v counts in units of 1024 bytes, so the program gets about 195 MB and could not hold
    // the line in memory. The 50 MB line limit has to stop it well before that.
    Outcome o = run(data + " --jobs=1 --line-limit=50 t", "ulimit -v 200000;");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(endsWith(o.out, "Vell down!\n")) << o.out;
    // Compared whole, so the two small files must have caused no message of their own.
    EXPECT_EQ(o.err, "quillmere-run: \"" + path("in/zeros.txt") + "\" not processed: line 1 is longer than the limit of 50 MB\n");
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "A\r\n");
    // There is no "a" in this file, yet it gets a result, equal to the input.
    EXPECT_EQ(readFile(path("in/b.txt.modify")), "b\r\n");
    // Nothing half-written is left beside the inputs.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("in")), fs::directory_iterator()), 5);

    // A merge that takes out the first columns streams the line.
    qm::TaskSettings merge;
    merge.pageCode = "6";
    merge.divideMergeCode = "5";
    merge.rangeMode = "2";
    merge.takeRangesOut = "1";
    merge.columnRanges = "1-5";
    // Saved under the same name, so this replaces the filter task above.
    saveTask("t", merge, inputs);
    o = run(data + " t", "ulimit -v 200000;");
    EXPECT_EQ(o.status, 0) << o.err;
    // Columns 1 to 5 of each row are taken: "a" and "b" are shorter and stay whole, the long line
    // gives five zero bytes, so 3 + 7 + 3 = 13 bytes. The length has to be passed because the text
    // contains NUL bytes, at the first of which a plain literal would end.
    EXPECT_EQ(readFile(path("data/outcome/merge/merge-application-file.txt")),
              std::string("a\r\n\0\0\0\0\0\r\nb\r\n", 13));
}

TEST_F(Runner, UnreadableSettingsOrListExitTwoAndWriteNothing)
{
    writeFile(path("in/a.txt"), "a\r\n");
    saveTask("t", replaceTask(), {"in/a.txt"});
    writeFile(path("data/task/t.ttp"), ""); // what a cancelled edit leaves
    Outcome o = run("--data-folder " + shellQuote(path("data")) + " t");
    // Exit code 2 means that the run never began, unlike 1, which the other tests expect when some
    // file had a problem.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("t.ttp"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(path("in/a.txt.modify")));

    // The list does exist, so the failure can only come from the settings file.
    o = run("--settings " + shellQuote(path("data/task/none.ttp")) + " --files " + shellQuote(path("data/task/t.edt")));
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("none.ttp"), std::string::npos) << o.err;
}

// Compares complete outputs, so a change to the wording of a message has to be made here as well.
// The help text alone is checked by its beginning.
TEST_F(Runner, UsageHelpAndVersionAreExact)
{
    const Outcome help = run("--help");
    ASSERT_EQ(help.status, 0);
    // With start position 0, rfind can match only at the very beginning, which makes this a
    // "starts with" test.
    EXPECT_EQ(help.out.rfind("usage: quillmere-run ", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // Taken from the program's own answer; the -h row below must print exactly the same.
    const std::string usage = help.out;
    // This variable hides the fixture's path() for the rest of the test.
    const std::string path = qm::SimdPathName(qm::ActiveSimdPath()); // the runner inherits QUILLMERE_SIMD
    struct Case {
        const char* args;
        int status;
        std::string out;
        std::string err;
    };
    // A usage error: one line, and where to read more.
    const auto wrong = [](const std::string& message) {
        return "quillmere-run: " + message + "\nTry 'quillmere-run --help' for more information.\n";
    };
    // The arguments reach the shell unquoted, so "a b" is two tasks. No task "t" is ever saved:
    // the command line must be refused before a task is looked up. "--line-ends t" takes the "t"
    // as its value, while "t --shard" leaves none. The row with a list that cannot be opened has
    // no hint to the help, since the command line itself was right.
    const std::vector<Case> cases = {
        {"", 2, "", wrong("no task given")},
        {"--bogus", 2, "", wrong("unknown option --bogus")},
        {"--bogus=1", 2, "", wrong("unknown option --bogus")},
        {"-x", 2, "", wrong("unknown option -x")},
        {"a b", 2, "", wrong("more than one TASK given")},
        {"--settings x.ttp", 2, "", wrong("--settings and --files go together")},
        {"--settings x.ttp --files y.edt t", 2, "", wrong("give either TASK or --settings and --files, not both")},
        {"--data-folder", 2, "", wrong("--data-folder needs a value")},
        {"--files=", 2, "", wrong("--files needs a value")},
        {"--unix-lines=yes t", 2, "", wrong("--unix-lines takes no value")},
        {"--version=1", 2, "", wrong("--version takes no value")},
        {"--list d.tsk t", 2, "", wrong("--list cannot be combined with a task")},
        {"-h", 0, usage, ""},
        {"--version", 0, "quillmere-run " QUILLMERE_VERSION "\nprocessor path: " + path + "\n", ""},
        {"-V", 0, "quillmere-run " QUILLMERE_VERSION "\nprocessor path: " + path + "\n", ""},
        {"--list /nonexistent/doc.tsk", 2, "",
         "quillmere-run: cannot open \"/nonexistent/doc.tsk\": No such file or directory\n"},
        {"--shard=2/2 t", 2, "", wrong("--shard needs I/N with 0 <= I < N")},
        {"--shard=1 t", 2, "", wrong("--shard needs I/N with 0 <= I < N")},
        {"--shard=-1/2 t", 2, "", wrong("--shard needs I/N with 0 <= I < N")},
        {"--shard=0/x t", 2, "", wrong("--shard needs I/N with 0 <= I < N")},
        {"t --shard", 2, "", wrong("--shard needs I/N with 0 <= I < N")},
        {"--join-shards=0 t", 2, "", wrong("--join-shards needs a number of shards N >= 1")},
        {"--jobs=0 t", 2, "", wrong("--jobs needs a number N from 1 to 1024")},
        {"--jobs=x t", 2, "", wrong("--jobs needs a number N from 1 to 1024")},
        {"--line-limit=0 t", 2, "", wrong("--line-limit needs a number of megabytes from 1 to 1048576")},
        {"--line-limit=1.5 t", 2, "", wrong("--line-limit needs a number of megabytes from 1 to 1048576")},
        {"--shard=0/2 --join-shards=2 t", 2, "", wrong("--shard and --join-shards cannot be combined")},
        {"--dry-run --shard=0/2 t", 2, "", wrong("--dry-run cannot be combined with --shard or --join-shards")},
        {"--dry-run=1 t", 2, "", wrong("--dry-run takes no value")},
        {"--line-ends=unix t", 2, "", wrong("--line-ends needs auto, crlf or lf")},
        {"--line-ends t", 2, "", wrong("--line-ends needs auto, crlf or lf")},
        {"--encoding=EBCDIC t", 2, "", wrong("unknown encoding EBCDIC")},
        {"--encoding= t", 2, "", wrong("--encoding needs a value")},
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.out, c.out) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
    }
}

TEST_F(Runner, TheProcessorPathCanBeChosenAndVersionNamesIt)
{
    // The variable is removed because the tests may themselves have been started with it; this run
    // shows what the program picks by itself, and later ones are measured against it.
    const Outcome best = run("--version", "env -u QUILLMERE_SIMD");
    ASSERT_EQ(best.status, 0);
    // Takes the last word without its line break. If the output ends in " avx2\n", five characters
    // follow the last space, and the 2 subtracted accounts for the space and the line break, which
    // leaves four.
    const std::string bestName = best.out.substr(best.out.rfind(' ') + 1, best.out.size() - best.out.rfind(' ') - 2);
    EXPECT_TRUE(bestName == "scalar" || bestName == "sse2" || bestName == "avx2") << best.out;
    EXPECT_EQ(best.err, "");

    Outcome o = run("--version", "QUILLMERE_SIMD=scalar");
    EXPECT_EQ(o.out, "quillmere-run " QUILLMERE_VERSION "\nprocessor path: scalar\n");
    EXPECT_EQ(o.err, "");
    o = run("--version", "QUILLMERE_SIMD=auto");
    EXPECT_EQ(o.out, best.out);
    o = run("--version", "QUILLMERE_SIMD=avx512");
    // An unknown value is no error: the automatic choice is used, and standard error says so while
    // the version output stays the same.
    EXPECT_EQ(o.out, best.out);
    EXPECT_EQ(o.err, "quillmere-run: QUILLMERE_SIMD=avx512 is none of scalar, sse2, avx2 (or auto); " + bestName
                         + " is used\n");
    // Only a machine whose best path is lower can show this message, so elsewhere the case is left
    // out.
    if (bestName != "avx2") {
        o = run("--version", "QUILLMERE_SIMD=avx2");
        EXPECT_EQ(o.out, best.out);
        EXPECT_EQ(o.err, "quillmere-run: QUILLMERE_SIMD=avx2: this processor has no avx2; " + bestName + " is used\n");
    }

    // A run on the portable path gives the same result as on the best one.
    writeFile(path("in/a.txt"), "abc aa\r\nxa\r\n");
    saveTask("t", replaceTask(), {"in/a.txt"});
    o = run("--data-folder " + shellQuote(path("data")) + " t", "QUILLMERE_SIMD=scalar");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc AA\r\nxA\r\n");
}

// Covers the spellings getopt_long allows: shortened names, values in either form, options behind
// the task, and "--" as the end of the options.
TEST_F(Runner, OptionsAreWrittenAsGetoptLongReadsThem)
{
    const Outcome help = run("--he"); // an unambiguous beginning is enough
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: quillmere-run ", 0), 0u) << help.out;

    // "=value" or the next argument, options after the task, and "--" before a task that
    // starts with "-".
    writeFile(path("in/a.txt"), "abc\r\n");
    saveTask("-t", replaceTask(), {"in/a.txt"});
    saveTask("t", replaceTask(), {"in/a.txt"});
    for (const std::string& args : {"--data-folder=" + shellQuote(path("data")) + " -- -t",
                                    "t --unix-lines --data-folder " + shellQuote(path("data"))}) {
        // Each command line must produce the result anew; without this the second could pass on
        // what the first one left.
        fs::remove(path("in/a.txt.modify"));
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 0) << args << ": " << o.err;
        EXPECT_TRUE(fs::exists(path("in/a.txt.modify"))) << args;
    }
    // After "--" an option is a task's name.
    const Outcome o = run("--data-folder " + shellQuote(path("data")) + " -- --unix-lines");
    EXPECT_EQ(o.status, 2);
    // The file name in the message shows that the word was taken as a task: its settings were
    // looked for and not found, hence exit code 2.
    EXPECT_NE(o.err.find("--unix-lines.ttp"), std::string::npos) << o.err;
}

TEST_F(Runner, AFailedWriteToStandardOutputIsReportedAndTheExitIsOne)
{
    // On Linux each write to this device fails with "no space left", which gives a full disk
    // without filling one.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    writeFile(path("in/a.txt"), "abc\r\n");
    saveTask("t", replaceTask(), {"in/a.txt"});
    for (const std::string& args : {std::string("--help"), std::string("--version"),
                                    "--data-folder " + shellQuote(path("data")) + " t"}) {
        const Outcome o = run(args, "", QUILLMERE_RUN_EXE, "/dev/full");
        // Output may be buffered until the program ends, so the error can appear as late as the
        // last flush. It must still decide the exit code, even for --help, which otherwise ends
        // with 0.
        EXPECT_EQ(o.status, 1) << args;
        EXPECT_EQ(o.err, "quillmere-run: write error: No space left on device\n") << args;
    }
    // The run itself was done.
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc\r\n");
}

TEST_F(Runner, TasksBesideTheProgramFromAnEarlierVersionMoveToTheDataFolderOnce)
{
    // A copy of the runner in a folder of its own, with tasks of an earlier version beside it.
    fs::create_directories(path("bin"));
    // The old tasks are looked for beside the program file, so the test needs a copy in a folder
    // it controls. Running the built program itself would look in the build folder.
    fs::copy_file(QUILLMERE_RUN_EXE, path("bin/quillmere-run"));
    writeFile(path("in/a.txt"), "abc\r\n");
    saveTask("t", replaceTask(), {"in/a.txt"});
    // saveTask writes below "data", so the folder is moved: afterwards the task exists only beside
    // the copied program.
    fs::rename(path("data/task"), path("bin/task"));

    const std::string home = " HOME=" + shellQuote(path("home"));
    // With both variables unset the data folder is found through HOME, which points into the
    // temporary root. This also keeps the test away from the data of the user who runs it.
    const std::string env = "env -u QUILLMERE_DATA_FOLDER -u XDG_DATA_HOME" + home;
    Outcome o = run("t", env, path("bin/quillmere-run"));
    EXPECT_EQ(o.status, 0) << o.err;
    // A notice, not a problem: it goes to standard error while the exit code stays 0. The task's
    // two files count as 1 task.
    EXPECT_EQ(o.err, "quillmere-run: Moved 1 task of an earlier version from " + path("bin/task") + " to "
                         + path("home/.local/share/quillmere/task") + ".\n");
    EXPECT_TRUE(fs::exists(path("home/.local/share/quillmere/task/t.ttp")));
    EXPECT_FALSE(fs::exists(path("bin/task")));
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc\r\n");

    o = run("t", env, path("bin/quillmere-run"));
    EXPECT_EQ(o.status, 0) << o.err;
    // The old folder went with the first move, so the second run has nothing to move and nothing
    // to say.
    EXPECT_EQ(o.err, "");

    // A data folder chosen for the run is not where tasks beside the program belong.
    fs::create_directories(path("bin/task"));
    // Gives bin/task something that could be moved; the copy must still be there after the run.
    fs::copy_file(path("home/.local/share/quillmere/task/t.ttp"), path("bin/task/old.ttp"));
    // The folder named here is the very one the default leads to. What holds the move back is that
    // it was given as an option.
    o = run("--data-folder " + shellQuote(path("home/.local/share/quillmere")) + " t", env,
            path("bin/quillmere-run"));
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fs::exists(path("bin/task/old.ttp")));
}

TEST_F(Runner, DrawsAProgressLineOnlyOnATerminal)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    writeFile(path("in/a.txt"), "a\r\n");
    // Listing the same input twice is enough to make a run of two files, which "file 2 of 2"
    // needs.
    saveTask("t", replaceTask(), {"in/a.txt", "in/a.txt"});
    // Quoted piece by piece here and once more as a whole below, because script passes the command
    // to a shell of its own.
    const std::string inner = shellQuote(QUILLMERE_RUN_EXE) + " --data-folder " + shellQuote(path("data")) + " t";
    // run() does not serve here: it sends both streams to files, and the program would see no
    // terminal.
    const fs::path typescript = m_root / "typescript";
    // script runs the command on a pseudo-terminal and copies what it shows.
    const int raw = std::system(("script -qec " + shellQuote(inner) + " /dev/null >" + shellQuote(typescript.string())
                                 + " 2>&1 </dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string shown = readFile(typescript);
    EXPECT_NE(shown.find("file 2 of 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Vell down!"), std::string::npos) << shown;
    // Without a terminal (the other tests) standard error stays empty.
}

TEST_F(Runner, ADryRunPrintsWhatTheRunWouldWriteAndWritesNothing)
{
    writeFile(path("in/a.txt"), "abc\r\nxyz\r\nbad\r\n");
    writeFile(path("in/b.txt"), "none\r\n");
    saveTask("t", replaceTask(), {"in/a.txt", "in/missing.txt", "in/b.txt"});
    // Names everything below the root, so a stray file in the data folder shows as well as one
    // beside the inputs. The list is sorted because the iterator promises no order.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    const Outcome o = run("--dry-run --data-folder " + shellQuote(path("data")) + " t");
    EXPECT_EQ(o.status, 1); // a problem file counts as in a run
    EXPECT_EQ(listing(), before);
    // Each changed row is shown by its number, first as it is and then as it would be. Row 2,
    // "xyz", has no "a", which makes 2 of 3. The missing file keeps its place in the list's order.
    EXPECT_EQ(o.out, path("in/a.txt") + ": would write " + path("in/a.txt.modify") + ": 2 of 3 lines changed (3 lines)\n"
                  "  1 - abc\n  1 + Abc\n  3 - bad\n  3 + bAd\n"
                  + path("in/missing.txt") + ": nothing would be written\n"
                  + path("in/b.txt") + ": would write " + path("in/b.txt.modify") + ": 0 of 1 lines changed (1 lines)\n"
                  "Vell down!\n");
    EXPECT_NE(o.err.find(path("in/missing.txt")), std::string::npos) << o.err;

    // A merge into a data folder that does not exist yet creates no folder either.
    qm::TaskSettings merge;
    merge.pageCode = "6";
    merge.divideMergeCode = "5";
    saveTask("m", merge, {"in/a.txt", "in/b.txt"});
    // Listed again because saveTask has just added the merge's own two files.
    const auto beforeMerge = listing();
    const Outcome m = run("--dry-run --data-folder " + shellQuote(path("data")) + " m");
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(listing(), beforeMerge);
    const std::string mergeFile = path("data/outcome/merge/merge-application-file.txt");
    // Three rows of 5 bytes make 15, "none\r\n" makes 6, and the merge would have their sum, 21
    // bytes in 4 lines.
    EXPECT_EQ(m.out, path("in/a.txt") + ": would be merged as file 1: 3 lines, 15 bytes\n"
                  + path("in/b.txt") + ": would be merged as file 2: 1 lines, 6 bytes\n"
                  "merge: would write " + mergeFile + ": 2 files, 4 lines, 21 bytes\nVell down!\n");
}

// The report file of a dry run: the run's line for each file and what it would write, parts and
// the merge's order included; it is the only file the dry run makes.
TEST_F(Runner, ADryRunReportFileSaysWhatWouldBeWritten)
{
    writeFile(path("in/a.txt"), "abc\r\nxyz\r\n");
    writeFile(path("in/b.txt"), "b\r\n");
    qm::TaskSettings divide;
    divide.pageCode = "6";
    divide.divideMergeCode = "1";
    divide.rowsPerFile = "1";
    qm::TaskSettings merge;
    merge.pageCode = "6";
    merge.divideMergeCode = "5";
    saveTask("r", replaceTask(), {"in/a.txt", "in/missing.txt"});
    saveTask("d", divide, {"in/a.txt"});
    saveTask("m", merge, {"in/b.txt", "in/a.txt"});
    const std::string report = path("report.jsonl");
    // Makes a dry run of the task and returns its report as one parsed value per line. On the way
    // it checks that "in" holds the same files as before and that no run record or outcome folder
    // came into being.
    const auto lines = [&](const std::string& task) {
        // A report of the previous task must not be read again if this run fails to write one.
        fs::remove(report);
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(path("in")))
            files.push_back(entry.path().string());
        run("--dry-run --data-folder " + shellQuote(path("data")) + " --report=" + shellQuote(report) + " " + task);
        std::vector<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(path("in")))
            after.push_back(entry.path().string());
        EXPECT_EQ(after, files);
        EXPECT_FALSE(fs::exists(path("data/runs")));
        EXPECT_FALSE(fs::exists(path("data/outcome")));
        std::vector<qm::JsonValue> values;
        std::string text = readFile(report), error;
        // Goes from one line break to the next and parses each line with its break. An end without
        // a line break is not parsed, so a report cut short there yields fewer values and fails
        // the size checks below.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            qm::JsonValue& value = values.emplace_back();
            EXPECT_TRUE(qm::ParseJson(text.substr(start, end + 1 - start), value, error)) << error;
        }
        return values;
    };
    // Walks down through nested objects by name. Once a name is missing the pointer stays null and
    // an empty value is returned, so a wrong report fails a comparison instead of crashing the
    // test. The result is a copy and can be kept.
    const auto member = [](const qm::JsonValue& v, std::initializer_list<const char*> names) {
        const qm::JsonValue* at = &v;
        for (const char* name : names) {
            at = at ? at->find(name) : nullptr;
        }
        static const qm::JsonValue none;
        return at ? *at : none;
    };

    auto r = lines("r");
    // The missing input has an entry of its own too, with its problem and without anything to
    // write.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(member(r[0], {"replacements"}).number, 1);
    EXPECT_TRUE(member(r[0], {"dryRun"}).boolean);
    EXPECT_TRUE(member(r[0], {"preview", "wouldWrite"}).boolean);
    EXPECT_EQ(member(r[0], {"preview", "copy"}).text, path("in/a.txt.modify"));
    EXPECT_EQ(member(r[0], {"preview", "changedLines"}).number, 1);
    const qm::JsonValue changes = member(r[0], {"preview", "changes"});
    ASSERT_EQ(changes.items.size(), 1u);
    EXPECT_EQ(member(changes.items[0], {"row"}).number, 1);
    EXPECT_EQ(member(changes.items[0], {"before"}).text, "abc");
    EXPECT_EQ(member(changes.items[0], {"after"}).text, "Abc");
    EXPECT_EQ(member(r[1], {"problems"}).items.size(), 1u);
    EXPECT_FALSE(member(r[1], {"preview", "wouldWrite"}).boolean);

    auto d = lines("d");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(member(d[0], {"preview", "newFolder"}).boolean);
    const qm::JsonValue parts = member(d[0], {"preview", "partFiles"});
    // One row per file: the two rows of a.txt make two parts of one line each.
    ASSERT_EQ(parts.items.size(), 2u);
    EXPECT_EQ(member(parts.items[1], {"lines"}).number, 1);

    auto m = lines("m");
    // One entry for each of the two inputs and a last one for the merge as a whole.
    ASSERT_EQ(m.size(), 3u);
    // Positions count from 1 in the order of the task's list, where a.txt comes after b.txt.
    EXPECT_EQ(member(m[1], {"preview", "merge", "position"}).number, 2);
    const qm::JsonValue joined = member(m[2], {"merge", "files"});
    ASSERT_EQ(joined.items.size(), 2u);
    EXPECT_EQ(member(joined.items[0], {"input"}).text, path("in/b.txt"));
    // a.txt has two rows of 5 bytes; with the one row of b.txt the merge comes to 3 lines.
    EXPECT_EQ(member(joined.items[1], {"bytes"}).number, 10);
    EXPECT_EQ(member(m[2], {"merge", "lines"}).number, 3);
}

namespace {

// Lines up to about `bytes`, different for each file.
std::string bigText(std::size_t bytes, int file)
{
    // The file's number is part of each line, so the content of one file cannot pass for that of
    // another.
    std::string line = "a line of file " + std::to_string(file) + " with some a and more a text\r\n";
    std::string text;
    // The loop adds whole lines until the size is reached and so can go past it by less than one
    // line; the reserve covers that.
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

} // namespace

// Interrupted at any moment, the run ends with the signal's status and leaves every folder with
// only its inputs, unchanged, and complete results.
TEST_F(Runner, ASignalAtAnyMomentLeavesOnlyInputsAndCompleteResults)
{
    std::vector<std::string> inputs;
    std::map<std::string, std::string> expected; // every file a whole run leaves, relative to the root
    for (int i = 0; i < 6; ++i) {
        const std::string name = "in/f" + std::to_string(i) + ".txt";
        // Files of 64 KB and 6 MB take turns, so that a signal can fall between two files as well
        // as in the middle of a long one.
        const std::string text = bigText(i % 2 ? 6 << 20 : 64 << 10, i);
        writeFile(path(name), text);
        inputs.push_back(name);
        // Inputs are expected too, so one that was altered is noticed just like an incomplete
        // result.
        expected[name] = text;
        std::string result = text;
        for (char& c : result)
            if (c == 'a')
                c = 'A';
        expected[name + ".modify"] = result;
    }
    saveTask("t", replaceTask(), inputs);
    const std::string data = path("data");
    unsigned seed = 7;
    for (int round = 0; round < 6; ++round) {
        const int signal = round % 2 ? SIGTERM : SIGINT;
        // A simple generator with a fixed start value: the delays vary between 20 and 169 ms but
        // are the same each time the test is run.
        seed = seed * 1103515245u + 12345u;
        const int delayMs = 20 + static_cast<int>((seed >> 16) % 150);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Started directly and not through run(), because the signal must reach the program itself
        // and not a shell in between. If it cannot be started, the child ends with 127, which the
        // status check below does not accept.
        if (child == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execl(QUILLMERE_RUN_EXE, QUILLMERE_RUN_EXE, "--data-folder", data.c_str(), "t", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::usleep(static_cast<useconds_t>(delayMs) * 1000);
        ::kill(child, signal);
        int raw = 0;
        // The child is collected only here, so its process number was still its own when the
        // signal was sent, even if the run had already ended.
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        SCOPED_TRACE("round " + std::to_string(round) + " after " + std::to_string(delayMs) + " ms");
        // A signal before the program is under way ends it as it would any program (nothing is
        // written yet); once under way it stops the run; the run may also have ended before it.
        if (WIFSIGNALED(raw))
            EXPECT_EQ(WTERMSIG(raw), signal);
        else
            EXPECT_TRUE(WEXITSTATUS(raw) == 128 + signal || WEXITSTATUS(raw) == 0) << WEXITSTATUS(raw);
        // Goes by what is found: an unknown name is a leftover, and a known file must be complete.
        // A result that does not exist is accepted, because the run may have been stopped before
        // it.
        for (const auto& entry : fs::recursive_directory_iterator(path("in"))) {
            const std::string name = fs::relative(entry.path(), m_root).string();
            ASSERT_TRUE(expected.count(name)) << name << " was left behind";
            // The comparison is made inside EXPECT_TRUE so that a failure does not print two texts
            // of several megabytes.
            EXPECT_TRUE(readFile(entry.path()) == expected[name]) << name << " is not whole";
        }
        // The next round must start from the inputs alone, or complete results of this one could
        // stand in for its own. Removing a result that was never written is no error.
        for (const std::string& input : inputs)
            fs::remove(path(input + ".modify"));
    }
}

TEST_F(Runner, QuietKeepsOnlyProblemsAndTheReportFileHasAnObjectPerFile)
{
    writeFile(path("in/a.txt"), "abc\r\na\r\n");
    saveTask("t", replaceTask(), {"in/a.txt", "in/missing.txt"});
    const std::string data = "--data-folder " + shellQuote(path("data"));
    Outcome o = run(data + " --quiet --report=" + shellQuote(path("report.jsonl")) + " t");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(path("in/missing.txt")), std::string::npos) << o.err;
    // Compared byte for byte, so the order of the members counts, and one without a value is still
    // written, as null. The result has 5 + 3 = 8 bytes. Quotation marks inside the problem's text
    // are escaped for JSON.
    EXPECT_EQ(readFile(path("report.jsonl")),
              "{\"input\":\"" + path("in/a.txt") + "\",\"outputs\":[{\"path\":\"" + path("in/a.txt.modify")
                  + "\",\"bytes\":8}],\"changedLines\":null,\"replacements\":2,\"parts\":null,\"mergedLines\":null,"
                    "\"problems\":[],\"stopped\":false}\n"
                    "{\"input\":\"" + path("in/missing.txt") + "\",\"outputs\":[],\"changedLines\":null,"
                    "\"replacements\":null,\"parts\":null,\"mergedLines\":null,\"problems\":[\"cannot open \\\""
                  + path("in/missing.txt") + "\\\": No such file or directory\"],\"stopped\":false}\n");
}

TEST_F(Runner, EveryRunLeavesARecordThatVerifiesAndRemovesItsResults)
{
    writeFile(path("in/a.txt"), "abc\r\n");
    writeFile(path("in/b.txt"), "bab\r\n");
    saveTask("t", replaceTask(), {"in/a.txt", "in/b.txt"});
    const std::string data = "--data-folder " + shellQuote(path("data"));
    ASSERT_EQ(run(data + " t").status, 0);
    const Outcome runs = run(data + " --runs t");
    EXPECT_EQ(runs.status, 0) << runs.err;
    // The record's path is the last of the tab-separated fields, so it is found from the end.
    const std::size_t tab = runs.out.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << runs.out;
    // The 2 subtracted accounts for the tab before the path and the line break after it.
    const std::string record = runs.out.substr(tab + 1, runs.out.size() - tab - 2);
    EXPECT_EQ(fs::path(record).parent_path(), fs::path(path("data/runs/t")));
    EXPECT_NE(runs.out.find("\t2 files\t0 problems\t2 results\t"), std::string::npos) << runs.out;

    // The record alone is enough for this: neither the task nor the data folder is given.
    Outcome verify = run("--verify " + shellQuote(record));
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out, "2 inputs and 2 results recorded, 0 no longer as recorded\n");

    writeFile(path("in/b.txt.modify"), "edited\r\n");
    verify = run("--verify " + shellQuote(record));
    // Exit code 1 stands for a difference found; the check itself worked and still counts all four
    // files.
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out, "result changed: " + path("in/b.txt.modify")
                              + "\n2 inputs and 2 results recorded, 1 no longer as recorded\n");

    // Removal goes by the record: a.txt.modify is still as recorded and goes, while the edited
    // result is kept so that the user's work is not lost. Keeping one gives exit code 1.
    const Outcome removed = run("--remove-outputs " + shellQuote(record));
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(removed.out, "removed: " + path("in/a.txt.modify") + "\nkept, changed: " + path("in/b.txt.modify") + "\n");
    EXPECT_FALSE(fs::exists(path("in/a.txt.modify")));
    EXPECT_EQ(readFile(path("in/b.txt.modify")), "edited\r\n");
    EXPECT_EQ(readFile(path("in/a.txt")), "abc\r\n");

    // A damaged record is refused and nothing is touched.
    writeFile(path("broken.json"), readFile(record).substr(0, 40));
    const Outcome broken = run("--remove-outputs " + shellQuote(path("broken.json")));
    // Refused as a whole with 2, unlike the 1 above for a removal that was carried out in part.
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("is not a run record this version can read"), std::string::npos) << broken.err;
    EXPECT_EQ(readFile(path("in/b.txt.modify")), "edited\r\n");
}

TEST_F(Runner, RerunChangedTakesOnlyTheInputsChangedOrWithoutTheirResults)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        writeFile(path(std::string("in/") + name + ".txt"), "abc\r\n");
    saveTask("t", replaceTask(), {"in/a.txt", "in/b.txt", "in/c.txt", "in/d.txt", "in/e.txt"});
    const std::string data = "--data-folder " + shellQuote(path("data"));
    Outcome o = run(data + " --quiet --rerun-changed t"); // no record yet: the whole task
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(readFile(path("in/e.txt.modify")), "Abc\r\n");
    // Nothing has changed since the first run, so its record lets all five inputs be skipped.
    o = run(data + " --rerun-changed t");
    EXPECT_EQ(o.out, "0 of 5 inputs to run again\nVell down!\n");

    // Touched (same bytes, new time), edited, deleted, and one whose result went missing.
    const auto later = fs::last_write_time(path("in/a.txt")) + std::chrono::seconds(5);
    fs::last_write_time(path("in/a.txt"), later);
    writeFile(path("in/b.txt"), "aaa\r\n");
    fs::remove(path("in/c.txt"));
    fs::remove(path("in/d.txt.modify"));
    fs::remove(path("in/a.txt.modify"));
    // Were a.txt skipped, this text would stay; finding "Abc" below proves that it was run again.
    writeFile(path("in/a.txt.modify"), "kept as it is\r\n"); // a is run again all the same
    o = run(data + " --rerun-changed t");
    EXPECT_EQ(o.status, 1); // c is missing
    // The four are a with its new time, b with new content, c, which is gone, and d, which lost
    // its result. Only e is left out.
    EXPECT_EQ(o.out.rfind("4 of 5 inputs to run again\n", 0), 0u) << o.out;
    EXPECT_EQ(readFile(path("in/a.txt.modify")), "Abc\r\n");
    EXPECT_EQ(readFile(path("in/b.txt.modify")), "AAA\r\n");
    EXPECT_EQ(readFile(path("in/d.txt.modify")), "Abc\r\n");
    // The newest record is that of the partial run; e is still as its own record says.
    o = run(data + " --rerun-changed t");
    // After the partial run a, b and d agree with their records again. c is still missing, so it
    // is taken up each time until it returns.
    EXPECT_EQ(o.out.rfind("1 of 5 inputs to run again\n", 0), 0u) << "only the missing c: " << o.out;
}
