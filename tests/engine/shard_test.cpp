// A run cut into shards, and which entries of a list must run one after the other.
#include "runfixture.h"

#include "engine/datafolder.h"
#include "engine/schedule.h"

#include <algorithm>
#include <functional>

using qmtest::crlf;
using qmtest::TaskFolder;

namespace {

namespace fs = std::filesystem;

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: an empty text is found at every position and the loop would not
// end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One kind of task to run whole and in shards; `set` is applied over the defaults the test has
// already put in the settings.
struct ShardCase {
    const char* name;
    std::function<void(qm::TaskSettings&)> set;
    std::vector<std::string> list; // inputs, relative to the root
};

// Inputs that collide in every way a list can: the same file twice and spelled another way, a
// file that an earlier entry's copy makes, two inputs sharing a part folder, a missing input.
void writeInputs(const TaskFolder& folder)
{
    // Holds an "a" on each row, so the replace case changes all of them, and has three rows, so
    // the merge with rows 2-3 taken out has something to take.
    folder.write("in/a.txt", crlf({"alpha 1", "beta 2", "gamma 3"}));
    // Differs from a.txt only in its extension, so when dividing both write into the folder in/a.
    folder.write("in/a.csv", crlf({"csv 9"}));
    // The first row ends in a lone CR. No input here has a lone LF, which the comparison in the
    // first test depends on.
    folder.write("in/b.txt", "b 4\rb 5\r\n");
    folder.write("in/c.txt", "");
    folder.write("insert.txt", crlf({"inserted"}));
    // Inputs that collide with nothing. They stand between the colliding ones in the list, which
    // puts the members of a group into different slices.
    for (int i = 0; i < 6; ++i)
        folder.write("in/n" + std::to_string(i) + ".txt", crlf({"n" + std::to_string(i), "a " + std::to_string(i)}));
}

// Fourteen entries. in/a.txt.modify is not written beforehand: it exists only when the task makes
// modified copies, and then only once the entry for in/a.txt has run.
const std::vector<std::string> kList = {
    "in/n0.txt", "in/a.txt", "in/n1.txt", "in/a.txt.modify", "in/b.txt", "in/n2.txt", "in/./a.txt",
    "in/missing.txt", "in/n3.txt", "in/a.csv", "in/c.txt", "in/n4.txt", "in/b.txt", "in/n5.txt",
};

// Covers the kinds of result that shards handle differently: copies beside the inputs, part
// folders, and one merge file made of pieces, also with no inputs at all.
std::vector<ShardCase> shardCases()
{
    return {
        {"replace", [](auto& s) { s.pageCode = "4"; s.find1 = "a"; s.replace1 = "A"; }, kList},
        {"insert file in place", [](auto& s) {
             s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = "1-1"; s.columnRanges = "1-2";
             s.pageCode = "5"; s.insertFilterCode = "3"; }, kList},
        {"divide by row", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; }, kList},
        {"merge", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "5"; }, kList},
        {"merge taken out", [](auto& s) {
             s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = "2-3"; s.columnRanges = "1-3";
             s.pageCode = "6"; s.divideMergeCode = "5"; }, kList},
        {"merge of an empty list", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "5"; }, {}},
    };
}

} // namespace

// Runs each case once whole and then in shards, and compares the two folders file by file as well
// as the problems reported. The lists contain groups, so this also shows that no shard split a
// group or ran one out of order.
TEST(Shards, TogetherTheyWriteExactlyWhatOneRunWrites)
{
    for (const ShardCase& c : shardCases()) {
        qm::TaskSettings settings;
        // Set before the case's own settings, which may override both values.
        settings.rangeMode = "1";
        settings.takeRangesOut = "0";
        c.set(settings);
        TaskFolder one;
        writeInputs(one);
        // The same earlier merge file is put into both folders, so a difference in whether it is
        // replaced or left alone shows up in the comparison.
        one.write("data/outcome/merge/merge-application-file.txt", "earlier\r\n");
        settings.insertFilePath = one.path("insert.txt");
        // This overload forces CR LF, while the shards below use the default, each file's own line
        // ends. The results agree because none of the inputs ends its rows with LF alone; adding
        // such an input would make the comparison fail.
        const TaskFolder::Result whole = one.run(settings, c.list);
        std::vector<std::string> wholeProblems;
        // Messages contain full paths and the two folders have different roots, so the root is
        // replaced by a fixed word before comparing.
        for (const std::string& p : whole.problems)
            wholeProblems.push_back(replaceAll(p, one.root().string(), "ROOT"));

        // One shard is the plain case; twenty are more than the fourteen entries, so some shards
        // have nothing to do and must still leave a piece the join accepts.
        for (int count : {1, 2, 3, 5, 20}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " shards");
            TaskFolder sharded;
            writeInputs(sharded);
            sharded.write("data/outcome/merge/merge-application-file.txt", "earlier\r\n");
            // Has to be set again for each folder, or the shards would read the file to insert
            // from the folder of the whole run.
            settings.insertFilePath = sharded.path("insert.txt");
            std::vector<std::string> problems;
            int files = 0;
            // The last shard first: no shard may rely on an earlier one having run.
            for (int index = count - 1; index >= 0; --index) {
                qm::RunOptions options;
                options.shardIndex = index;
                options.shardCount = count;
                const TaskFolder::Result part = sharded.run(settings, c.list, options);
                // A shard only makes a piece, so announcing the finished merge file is left to the
                // join.
                EXPECT_TRUE(part.mergeShown.empty());
                files += part.summary.files;
                for (const std::string& p : part.problems)
                    problems.push_back(replaceAll(p, sharded.root().string(), "ROOT"));
                if (!part.progress.empty()) {
                    // The last report carries 0 as its first number and, as its total, the shard's
                    // own share of the files, not the length of the list.
                    EXPECT_EQ(part.progress.back(), std::make_pair(0, part.summary.files));
                }
            }
            qm::TaskFileList list;
            for (const std::string& input : c.list)
                list.push_back(sharded.path(input));
            std::vector<std::string> shown;
            qm::RunCallbacks callbacks;
            callbacks.problem = [&](const std::string& m) { problems.push_back(m); };
            callbacks.mergeCompleted = [&](const std::string& f) { shown.push_back(f); };
            // Called for tasks that do not merge as well; for them it has to do nothing and report
            // nothing.
            const qm::RunSummary joined = qm::JoinMergeShards(settings, list, sharded.dataFolder(), count, callbacks);
            EXPECT_EQ(joined.problems, 0);
            // Only the number of announcements is compared, since the paths differ by their roots.
            EXPECT_EQ(shown.size(), whole.mergeShown.size());

            // The shares add up to the list, missing inputs included, so no entry was left out or
            // counted twice.
            EXPECT_EQ(files, static_cast<int>(c.list.size()));
            EXPECT_EQ(sharded.files(), one.files()); // the merge file's pieces are gone too
            // The shards ran from last to first, so their problems were collected in another order
            // than in the whole run.
            std::sort(problems.begin(), problems.end());
            std::sort(wholeProblems.begin(), wholeProblems.end());
            EXPECT_EQ(problems, wholeProblems);
        }
    }
}

TEST(Shards, AShardedMergeTakesTheFormOfTheListsFirstFile)
{
    // The first file readable in the whole list decides the merge file's line ends, encoding
    // and mark, whichever shard takes it; the mark stands once, at the start.
    const std::vector<std::string> list = {"missing.txt", "m0.txt", "m1.txt", "m2.txt", "m3.txt"};
    // m0.txt brings a UTF-8 mark and LF, so the merge has both. The CR LF of the others becomes
    // LF, the mark of m2.txt is dropped, and m3.txt gains the line end it lacks.
    const auto write = [](const TaskFolder& folder) {
        folder.write("m0.txt", "\xEF\xBB\xBF" "zero\n");
        folder.write("m1.txt", "one\r\n");
        folder.write("m2.txt", "\xEF\xBB\xBF" "two\r\n");
        folder.write("m3.txt", "three");
    };
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    TaskFolder one;
    write(one);
    // Options are passed explicitly to keep each file's own line ends; without them the fixture
    // would force CR LF and hide what is being tested.
    one.run(settings, list, qm::RunOptions());
    const std::string merged = one.read("data/outcome/merge/merge-application-file.txt");
    EXPECT_EQ(merged, "\xEF\xBB\xBF" "zero\none\ntwo\nthree\n");
    // Cut into five, the list gives each shard one entry, so shard 0 has only missing.txt and the
    // form must come from a file that another shard takes.
    for (int count : {2, 3, 5}) {
        TaskFolder sharded;
        write(sharded);
        for (int index = 0; index < count; ++index) {
            qm::RunOptions options;
            options.shardIndex = index;
            options.shardCount = count;
            sharded.run(settings, list, options);
        }
        qm::TaskFileList paths;
        for (const std::string& input : list)
            paths.push_back(sharded.path(input));
        qm::JoinMergeShards(settings, paths, sharded.dataFolder(), count, qm::RunCallbacks());
        EXPECT_EQ(sharded.read("data/outcome/merge/merge-application-file.txt"), merged) << count << " shards";
    }
}

// The join must find all its pieces before it touches the merge file; otherwise it reports one
// problem and leaves both the earlier merge file and the pieces at hand as they were.
TEST(Shards, AJoinWithAPieceMissingWritesNothing)
{
    TaskFolder folder;
    folder.write("in/a.txt", crlf({"a"}));
    folder.write("in/b.txt", crlf({"b"}));
    const std::string mergeFile = "data/outcome/merge/merge-application-file.txt";
    folder.write(mergeFile, "earlier\r\n");
    qm::TaskSettings settings;
    settings.rangeMode = "1";
    settings.takeRangesOut = "0";
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    qm::TaskFileList list = {folder.path("in/a.txt"), folder.path("in/b.txt")};

    // Captures by reference, so the entry added to `list` and the changed settings further down
    // take effect in later calls.
    const auto join = [&](int count) {
        std::vector<std::string> problems;
        qm::RunCallbacks callbacks;
        callbacks.problem = [&](const std::string& m) { problems.push_back(m); };
        qm::JoinMergeShards(settings, list, folder.dataFolder(), count, callbacks);
        return problems;
    };
    qm::RunOptions options;
    options.shardCount = 2;
    folder.run(settings, {"in/a.txt", "in/b.txt"}, options); // shard 0 of 2 only
    const std::vector<std::string> problems = join(2);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("shard 1 of 2"), std::string::npos) << problems[0];
    EXPECT_EQ(folder.read(mergeFile), "earlier\r\n");
    EXPECT_TRUE(folder.exists(mergeFile + ".shard-0-of-2")); // kept for a later join

    // A shard that cannot merge at all removes its piece of an earlier run instead of leaving it
    // to be joined: here the merge file is one of the inputs.
    folder.write(mergeFile + ".shard-1-of-2", "stale\r\n");
    // Keeps the list for the join equal to the inputs given to the next run.
    list.push_back(folder.path(mergeFile));
    options.shardIndex = 1;
    const TaskFolder::Result refused = folder.run(settings, {"in/a.txt", "in/b.txt", mergeFile}, options);
    ASSERT_EQ(refused.problems.size(), 1u);
    EXPECT_NE(refused.problems[0].find("is one of the task's inputs"), std::string::npos);
    // Had the old piece stayed, the join would have found both pieces and could have mixed rows of
    // two different runs.
    EXPECT_FALSE(folder.exists(mergeFile + ".shard-1-of-2"));
    EXPECT_EQ(join(2).size(), 1u);
    EXPECT_EQ(folder.read(mergeFile), "earlier\r\n");

    // A task that does not merge has nothing to join.
    settings.divideMergeCode = "1";
    EXPECT_TRUE(join(2).empty());
    EXPECT_EQ(folder.read(mergeFile), "earlier\r\n");
}

TEST(Shards, SlicesAreContiguousAndAsEqualAsCanBe)
{
    struct Case {
        std::size_t size;
        int count;
        std::vector<std::size_t> begins;
    };
    for (const Case& c : std::vector<Case>{{10, 3, {0, 4, 7, 10}}, {2, 4, {0, 1, 2, 2, 2}}, {0, 2, {0, 0, 0}}, {5, 1, {0, 5}}}) {
        // Shard i covers the entries from begins[i] up to begins[i + 1], so the loop also asks for
        // index `count`, which gives the size. 10 in 3 gives shares of 4, 3 and 3, the longer
        // first; 2 in 4 leaves the last two shards empty.
        std::vector<std::size_t> begins;
        for (int i = 0; i <= c.count; ++i)
            begins.push_back(qm::ShardSliceBegin(c.size, i, c.count));
        EXPECT_EQ(begins, c.begins) << c.size << " in " << c.count;
    }
}

// For each entry, `after` names the nearest earlier entry it has to wait for, or kNone. The same
// file at places 0, 2 and 3 gives none, 0 and 2: a chain in list order, which other entries can
// run beside.
TEST(RunOrder, EntriesThatTouchOneFileFormAGroupInListOrder)
{
    TaskFolder folder;
    // d/e.txt is there so that folder d exists, as the spelling d/../a.txt passes through it.
    for (const char* name : {"a.txt", "a.csv", "b.txt", "c.txt", "a/inner.txt", "d/e.txt"})
        folder.write(name, "x\r\n");
    fs::create_symlink(folder.path("b.txt"), folder.path("link.txt"));
    // Leads nowhere while the order is planned, so the plan has to follow the link by name to see
    // that an earlier entry will make its target.
    fs::create_symlink("b.txt.modify", folder.path("later.txt")); // made by the run
    const auto p = [&](const std::string& relative) { return folder.path(relative); };
    constexpr std::size_t none = qm::RunOrder::kNone;
    struct Case {
        const char* name;
        qm::TaskFileList list;
        qm::EntryOutput output;
        // The file to insert, which all entries read. If one entry writes it, the entire list
        // becomes one chain; if none does, it ties nothing together.
        std::string shared;
        std::vector<std::size_t> after;
    };
    // What counts is writing. A link and its target are read alike but get copies under different
    // names, so they may run together, while one file listed twice would write the same copy twice
    // and must wait.
    const std::vector<Case> cases = {
        {"same file by three spellings", {p("a.txt"), p("c.txt"), p("d/../a.txt"), p("./a.txt")},
         qm::EntryOutput::ModifiedCopy, "", {none, none, 0, 2}},
        {"a link and its target are only read", {p("link.txt"), p("b.txt")}, qm::EntryOutput::ModifiedCopy, "",
         {none, none}},
        {"a link to a copy an earlier entry makes", {p("b.txt"), p("a.txt"), p("later.txt")},
         qm::EntryOutput::ModifiedCopy, "", {none, none, 0}},
        {"an input made by an earlier copy", {p("b.txt"), p("a.txt"), p("b.txt.modify")},
         qm::EntryOutput::ModifiedCopy, "", {none, none, 0}},
        {"two inputs sharing a part folder", {p("a.txt"), p("b.txt"), p("a.csv")}, qm::EntryOutput::PartFolder, "",
         {none, none, 0}},
        {"an input inside a part folder", {p("a/inner.txt"), p("c.txt"), p("a.txt")}, qm::EntryOutput::PartFolder, "",
         {none, none, 0}},
        {"a merge writes nothing per entry", {p("a.txt"), p("a.txt")}, qm::EntryOutput::None, "", {none, none}},
        {"a file to insert that one entry writes", {p("a.txt"), p("c.txt"), p("b.txt")},
         qm::EntryOutput::ModifiedCopy, p("c.txt.modify"), {none, 0, 1}},
        {"a file to insert nobody writes", {p("a.txt"), p("c.txt")}, qm::EntryOutput::ModifiedCopy, p("b.txt"),
         {none, none}},
    };
    for (const Case& c : cases) {
        const qm::RunOrder order = qm::PlanRunOrder(c.list, c.output, c.shared);
        EXPECT_EQ(order.after, c.after) << c.name;
    }
    // A group is run whole by the shard of its last entry.
    const qm::RunOrder order = qm::PlanRunOrder({p("a.txt"), p("b.txt"), p("c.txt"), p("a.txt")},
                                                qm::EntryOutput::ModifiedCopy);
    // Four entries in two shards are first cut into 0-1 and 2-3. Entries 0 and 3 are the same
    // file, so entry 0 moves to the shard that has entry 3, leaving the first shard with entry 1
    // alone.
    EXPECT_EQ(qm::ShardEntries(order, 0, 2), (std::vector<std::size_t>{1}));
    EXPECT_EQ(qm::ShardEntries(order, 1, 2), (std::vector<std::size_t>{0, 2, 3}));
}
