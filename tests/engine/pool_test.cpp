// Files run at once on several threads: everything the caller sees is what one file after
// another gives.
#include "runfixture.h"

#include "engine/lineio.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using qmtest::crlf;
using qmtest::TaskFolder;

namespace {

// Lines number from 0 and end in CR LF, so `lines(2, "a")` gives "a 0 alpha beta" and "a 1 alpha
// beta". The stem and counter make each line traceable to its file and place, so swapped or lost
// pieces show up in a comparison of bytes.
std::string lines(int count, const std::string& stem)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += stem + " " + std::to_string(i) + " alpha beta\r\n";
    return text;
}

// The inputs: many small files, a few large ones early in the list (so that later files finish
// first if nothing keeps them in order), files whose results collide, a missing file.
void writeInputs(const TaskFolder& folder)
{
    folder.write("big/a.txt", lines(20000, "a"));   // shares the part folder big/a with a.csv
    folder.write("big/a.csv", lines(3, "csv"));
    folder.write("big/x.txt", lines(15000, "x"));   // its copy is the file to insert
    // On disk before the run starts, so a file that inserts it at a different moment than in the
    // one-thread run can pick up different bytes.
    folder.write("big/x.txt.modify", crlf({"an earlier copy"}));
    folder.write("big/wide.txt", lines(9000, "a piece too big for memory"));
    // Every seventh file from s3 on (s3, s10, up to s38) is empty; the others hold one to five
    // lines, for example s9 has 9 % 5 + 1 = 5.
    for (int i = 0; i < 40; ++i)
        folder.write("small/s" + std::to_string(i) + ".txt", i % 7 == 3 ? "" : lines(i % 5 + 1, "s" + std::to_string(i)));
}

// The order here is the order results are compared in: three big files first, then the 40 small
// ones with three extras slipped in, 46 entries in all. Names are relative, as each run has its
// own root.
std::vector<std::string> list()
{
    std::vector<std::string> inputs = {"big/a.txt", "big/x.txt", "big/wide.txt"};
    for (int i = 0; i < 40; ++i) {
        inputs.push_back("small/s" + std::to_string(i) + ".txt");
        if (i == 10)
            inputs.push_back("big/a.csv");
        if (i == 20)
            inputs.push_back("small/missing.txt");
        // s3.txt is one of the empty files, so the entry listed twice has no lines.
        if (i == 30)
            inputs.push_back("small/s3.txt"); // listed twice
    }
    return inputs;
}

// What one run leaves behind, in a form that can be compared between runs made in different
// folders.
struct Seen {
    std::vector<std::string> events; // problems, reports, progress and the merge's completion, as called
    std::map<std::string, std::string> files;
    qm::RunSummary summary;
};

// Builds a fresh folder for each run, so no output of an earlier run is found by the next. The
// settings come by value because the insert path is rewritten for this folder only.
Seen runWith(qm::TaskSettings settings, int jobs, int fileCount)
{
    TaskFolder folder;
    writeInputs(folder);
    // An empty path must stay empty: joined to the root it would name the folder itself.
    if (!settings.insertFilePath.empty())
        settings.insertFilePath = folder.path(settings.insertFilePath);
    qm::TaskFileList files;
    for (const std::string& input : list())
        files.push_back(folder.path(input));
    const std::string root = folder.root().string();
    // Temporary roots differ from run to run, so messages and paths could never compare equal with
    // them left in. The search restarts from the beginning after each replacement, which handles a
    // message naming several paths.
    const auto relative = [&](std::string text) {
        for (std::size_t at; (at = text.find(root)) != std::string::npos;)
            text.replace(at, root.size(), "ROOT");
        return text;
    };
    Seen seen;
    // The callbacks append to one plain vector without a lock, so they rely on being called one at
    // a time, whatever the number of jobs.
    qm::RunCallbacks callbacks;
    callbacks.problem = [&](const std::string& m) { seen.events.push_back("problem " + relative(m)); };
    callbacks.progress = [&](int done, int total) {
        seen.events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    };
    callbacks.fileDone = [&](const qm::FileReport& r) {
        std::string event = "file " + std::to_string(r.index) + " " + relative(r.input);
        for (const qm::OutputFile& o : r.outputs)
            event += " " + relative(o.path) + ":" + std::to_string(o.bytes);
        event += " " + std::to_string(r.changedLines) + " " + std::to_string(r.replacements) + " "
            + std::to_string(r.parts) + " " + std::to_string(r.mergedLines) + " "
            + std::to_string(r.problems.size()) + (r.stopped ? " stopped" : "");
        seen.events.push_back(event);
    };
    // The size read at this moment goes into the event, so a merge announced before its last bytes
    // were written differs from the one-thread run even if the file ends up right.
    callbacks.mergeCompleted = [&](const std::string& f) {
        // The merge file is complete when it is shown.
        seen.events.push_back("merge " + relative(f) + " " + std::to_string(folder.read("data/outcome/merge/merge-application-file.txt").size()));
    };
    qm::RunOptions options;
    options.jobs = jobs;
    seen.summary = qm::RunTaskFiles(settings, files, folder.dataFolder(), fileCount, options, callbacks);
    // Taken after the run has returned; it holds the inputs too, so an input changed by a run is
    // also noticed.
    seen.files = folder.files();
    return seen;
}

struct PoolCase {
    const char* name;
    std::function<void(qm::TaskSettings&)> set;
    int fileCount = -1; // the list's size when -1
};

void wholeFile(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; }

} // namespace

TEST(Pool, FilesRunAtOnceGiveWhatOneAfterAnotherGives)
{
    // With 46 entries in the list, a count of 20 is reached partway through and 90 is never
    // reached. Rows 8000-8500 exist only in the three big .txt files, as small ones have five
    // lines at most.
    const std::vector<PoolCase> cases = {
        {"replace", [](auto& s) { wholeFile(s); s.pageCode = "4"; s.find1 = "alpha"; s.replace1 = "ALPHA!"; }},
        {"calculate in place", [](auto& s) {
             s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = "2-4,9-20000"; s.columnRanges = "3-5";
             s.pageCode = "3"; s.calcSteps = "*3,"; s.decimalPlaces = "1"; }},
        {"invalid pattern", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "(["; }},
        {"insert the copy of an earlier file", [](auto& s) {
             wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "3"; s.insertFilePath = "big/x.txt.modify"; }},
        {"divide by row", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "8000"; }},
        {"merge", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "5"; }},
        {"merge taken out", [](auto& s) {
             s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = "2-3,8000-8500"; s.columnRanges = "1-9";
             s.pageCode = "6"; s.divideMergeCode = "5"; }},
        {"merge complete before the list's end", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "5"; }, 20},
        {"merge never complete", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "5"; }, 90},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        qm::TaskSettings settings;
        c.set(settings);
        const int count = c.fileCount < 0 ? static_cast<int>(list().size()) : c.fileCount;
        // The run with one job is the reference. Only sameness is checked here, not whether the
        // output is right in itself.
        const Seen inTurn = runWith(settings, 1, count);
        for (int jobs : {2, 8}) {
            SCOPED_TRACE(jobs);
            const Seen atOnce = runWith(settings, jobs, count);
            EXPECT_EQ(atOnce.events, inTurn.events);
            EXPECT_EQ(atOnce.summary.files, inTurn.summary.files);
            EXPECT_EQ(atOnce.summary.problems, inTurn.summary.problems);
            // Equal sizes, plus every reference name being found below, mean the same set of
            // files. A mismatch prints the name alone, not the contents.
            ASSERT_EQ(atOnce.files.size(), inTurn.files.size());
            for (const auto& [name, bytes] : inTurn.files)
                EXPECT_TRUE(atOnce.files.count(name) && atOnce.files.at(name) == bytes) << name;
        }
    }
}

namespace {

// A slow file first, then hundreds of small ones: the workers run ahead of the file passed on
// until the window stops them, and wait there until it moves.
ssize_t slowForBigFiles(int fd, void* data, std::size_t size)
{
    struct stat st {};
    // Only big.txt passes this size: its 60000 lines come to 1308890 bytes. If fstat fails, the
    // read goes ahead without a delay.
    if (::fstat(fd, &st) == 0 && st.st_size > 1000000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ::read(fd, data, size);
}

struct WindowRun {
    std::vector<std::string> events;
    std::map<std::string, std::string> files;
    qm::RunSummary summary;
};

// `stopAfter` is compared with the progress count, so -1 never matches and the run goes to its
// end.
WindowRun runPastTheWindow(int jobs, int stopAfter)
{
    TaskFolder folder;
    qm::TaskFileList files{folder.path("big.txt")};
    folder.write("big.txt", lines(60000, "big"));
    // Each line holds "alpha" once, so these files report 1, 2, 3, 1, 2, 3 and so on replacements,
    // and neighbours passed on in the wrong order differ in count as well as index.
    for (int i = 0; i < 700; ++i) {
        files.push_back(folder.path("s/" + std::to_string(i) + ".txt"));
        folder.write("s/" + std::to_string(i) + ".txt", lines(i % 3 + 1, "s" + std::to_string(i)));
    }
    qm::TaskSettings settings;
    wholeFile(settings);
    settings.pageCode = "4";
    settings.find1 = "alpha";
    settings.replace1 = "ALPHA";
    std::atomic<bool> stop{false};
    WindowRun seen;
    qm::RunCallbacks callbacks;
    callbacks.progress = [&](int done, int total) {
        seen.events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
        // Set from inside the callback, while the run is still going; the flag is atomic because
        // other threads may read it.
        if (done == stopAfter)
            stop = true;
    };
    callbacks.fileDone = [&](const qm::FileReport& r) {
        seen.events.push_back("file " + std::to_string(r.index) + " " + std::to_string(r.replacements));
    };
    qm::RunOptions options;
    options.jobs = jobs;
    options.stop = &stop;
    qm::LineReader::setReadFunctionForTesting(&slowForBigFiles);
    seen.summary = qm::RunTaskFiles(settings, files, folder.dataFolder(), static_cast<int>(files.size()), options, callbacks);
    // The read function is shared by all readers, so it is cleared once the run has returned;
    // otherwise later tests would read through the slow one.
    qm::LineReader::setReadFunctionForTesting(nullptr);
    seen.files = folder.files();
    return seen;
}

} // namespace

TEST(Pool, WorkersHeldAtTheWindowGoOnAsItMovesAndAStopReleasesThem)
{
    const WindowRun inTurn = runPastTheWindow(1, -1);
    const WindowRun atOnce = runPastTheWindow(6, -1);
    EXPECT_EQ(atOnce.events, inTurn.events);
    EXPECT_EQ(atOnce.files, inTurn.files);
    // big.txt and the 700 small files.
    EXPECT_EQ(atOnce.summary.files, 701);

    // Stopped while workers wait at the window: the run ends, with the files passed on.
    const WindowRun stopped = runPastTheWindow(6, 3);
    EXPECT_TRUE(stopped.summary.stopped);
    // Three files were already passed on when the flag was set, and more may follow before it is
    // noticed, so only bounds can be checked, not an exact count.
    EXPECT_GE(stopped.summary.files, 3);
    EXPECT_LT(stopped.summary.files, 701);
}
