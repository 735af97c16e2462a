/*
 * Checks that a file written through AtomicFile shows up under its own name only once it is whole,
 * and that temporaries left by ended processes are swept away. A test calls create() for a
 * destination, writes to fd(), then calls commit() to give the bytes their name, or lets discard()
 * or the destructor drop them. Folder listings afterwards show that nothing else was left. The way
 * of creation is shared by the whole process, as is the umask some tests change, so a test that
 * changes either puts it back.
 */
#include "base/atomicfile.h"
#include "base/fileio.h"

#include "../support/tempdir.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every way of creation gives the same results; each is run whatever the file system offers.
class AtomicFileWays : public ::testing::TestWithParam<AtomicFile::Creation> {
protected:
    void SetUp() override { AtomicFile::setCreationForTesting(GetParam()); }
    // Without this the last parameter's way would carry over into the plain tests below, the first
    // of which sets none itself.
    void TearDown() override { AtomicFile::setCreationForTesting(AtomicFile::Creation::Best); }

    // The iterator lists hidden names too, so a temporary left behind makes the comparison fail.
    // Its order is unspecified, hence the sort.
    static std::vector<std::string> names(const TempDir& dir)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.folder()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool write(AtomicFile& file, std::string_view bytes) { return WriteAll(file.fd(), bytes); }
    // The mask keeps the permission, set-id and sticky bits and drops the file type. A missing
    // file gives 0, which no test here expects.
    static unsigned mode(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_P(AtomicFileWays, ANewFileAppearsOnlyWhenCommittedWithTheUsualPermissions)
{
    TempDir dir;
    // An ordinary new file gets 0666 less the mask: with 027 that is 0640, the value expected
    // below. The old mask is back before commit(), so the result must come from the mask in force
    // at create().
    const mode_t old = ::umask(027);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.path("out.txt"), AtomicFile::AtLink::Replace, error)) << error;
    ::umask(old);
    ASSERT_TRUE(write(file, "whole\r\n"));
    EXPECT_FALSE(fs::exists(dir.path("out.txt")));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(dir.read("out.txt"), "whole\r\n");
    EXPECT_EQ(mode(dir.path("out.txt")), 0640u);
    EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(file.fd(), -1);
}

// The bits given are the result's whether the umask narrows them or leaves them as they are.
TEST_P(AtomicFileWays, GivenPermissionsAreTheResultsWhateverTheUmask)
{
    // Left to the umask, 0666 under 077 would end as 0600; here it must stay 0666.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        for (const int bits : {0644, 0666, 0600, 0755}) {
            TempDir dir;
            const mode_t old = ::umask(mask);
            AtomicFile file;
            std::string error;
            // The outcome is kept and checked only after the mask is restored, because a failing
            // ASSERT returns from the test at once.
            const bool created = file.create(dir.path("out.txt"), AtomicFile::AtLink::Replace, error, bits);
            ::umask(old);
            ASSERT_TRUE(created) << error;
            ASSERT_TRUE(write(file, "x"));
            ASSERT_TRUE(file.commit(error)) << error;
            EXPECT_EQ(mode(dir.path("out.txt")), static_cast<unsigned>(bits)) << std::oct << mask << " " << bits;
        }
    }
}

TEST_P(AtomicFileWays, AReplacedFileKeepsItsPermissionsAndSyncIsOffered)
{
    TempDir dir;
    dir.write("doc.tsk", "old");
    ::chmod(dir.path("doc.tsk").c_str(), 0604);
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.path("doc.tsk"), AtomicFile::AtLink::Follow, error)) << error;
    ASSERT_TRUE(write(file, "new"));
    EXPECT_EQ(dir.read("doc.tsk"), "old");
    ASSERT_TRUE(file.commit(error, AtomicFile::Sync::Yes)) << error;
    EXPECT_EQ(dir.read("doc.tsk"), "new");
    // 0604 is not what a common mask yields (022 gives 0644), so it shows that the bits were taken
    // over from the old file.
    EXPECT_EQ(mode(dir.path("doc.tsk")), 0604u);
    EXPECT_EQ(names(dir), std::vector<std::string>{"doc.tsk"});
}

TEST_P(AtomicFileWays, DiscardedOrDestroyedLeavesTheOldFileAndNothingElse)
{
    TempDir dir;
    dir.write("a.txt", "old");
    std::string error;
    {
        AtomicFile file;
        ASSERT_TRUE(file.create(dir.path("a.txt"), AtomicFile::AtLink::Replace, error)) << error;
        ASSERT_TRUE(write(file, "half"));
        // After discard() there is nothing to commit, yet the same object can create again. The
        // second file is left uncommitted so that the end of the block tests the destructor.
        file.discard();
        EXPECT_FALSE(file.commit(error));
        ASSERT_TRUE(file.create(dir.path("b.txt"), AtomicFile::AtLink::Replace, error)) << error;
        ASSERT_TRUE(write(file, "half"));
    }
    EXPECT_EQ(dir.read("a.txt"), "old");
    EXPECT_EQ(names(dir), std::vector<std::string>{"a.txt"});
}

TEST_P(AtomicFileWays, ALinkIsFollowedOrReplacedAsAsked)
{
    TempDir dir;
    dir.write("real/doc.tsk", "old");
    fs::create_symlink(dir.path("real/doc.tsk"), dir.path("follow"));
    fs::create_symlink(dir.path("real/doc.tsk"), dir.path("replace"));
    std::string error;
    AtomicFile file;
    ASSERT_TRUE(file.create(dir.path("follow"), AtomicFile::AtLink::Follow, error)) << error;
    ASSERT_TRUE(write(file, "through"));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path("follow")));
    EXPECT_EQ(dir.read("real/doc.tsk"), "through");

    ASSERT_TRUE(file.create(dir.path("replace"), AtomicFile::AtLink::Replace, error)) << error;
    ASSERT_TRUE(write(file, "instead"));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir.path("replace")));
    EXPECT_EQ(dir.read("replace"), "instead");
    // Had the second link been followed, this would read "instead".
    EXPECT_EQ(dir.read("real/doc.tsk"), "through");
}

TEST_P(AtomicFileWays, FailuresNameTheDestinationAndLeaveNothingBehind)
{
    TempDir dir;
    std::string error;
    AtomicFile file;
    EXPECT_FALSE(file.create(dir.path("no such folder/x"), AtomicFile::AtLink::Replace, error));
    EXPECT_EQ(error, "cannot write \"" + dir.path("no such folder/x") + "\": No such file or directory");

    // A folder that is not empty cannot be replaced by a file: the naming fails.
    dir.write("busy/inside", "kept");
    // create() accepts a folder as its destination; the conflict shows only when commit() gives
    // the file its name.
    ASSERT_TRUE(file.create(dir.path("busy"), AtomicFile::AtLink::Replace, error)) << error;
    ASSERT_TRUE(write(file, "x"));
    // The failed create() above left its message here; clearing it proves that the next one comes
    // from commit().
    error.clear();
    EXPECT_FALSE(file.commit(error));
    EXPECT_NE(error.find("cannot write \"" + dir.path("busy") + "\": "), std::string::npos) << error;
    EXPECT_EQ(dir.read("busy/inside"), "kept");
    // The object is still alive here, so the failed commit() itself must have removed the
    // temporary.
    EXPECT_EQ(names(dir), std::vector<std::string>{"busy"});
}

TEST_P(AtomicFileWays, ANameAsLongAsAFolderAllowsIsWritten)
{
    TempDir dir;
    // 255 bytes is the usual limit for one name. A temporary built as in the last test adds more
    // than ten characters to the destination's name, which would not fit here.
    const std::string name(255, 'n');
    dir.write(name, "old");
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.path(name), AtomicFile::AtLink::Follow, error)) << error;
    ASSERT_TRUE(write(file, "new"));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(dir.read(name), "new");
    EXPECT_EQ(names(dir), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(, AtomicFileWays,
                         ::testing::Values(AtomicFile::Creation::Best, AtomicFile::Creation::Named,
                                           AtomicFile::Creation::ThroughProc,
                                           AtomicFile::Creation::UnnamedLinkFails),
                         [](const auto& info) {
                             switch (info.param) {
                             case AtomicFile::Creation::Best: return "Best";
                             case AtomicFile::Creation::Named: return "Named";
                             case AtomicFile::Creation::ThroughProc: return "ThroughProc";
                             // Test names must be unique, so a further way added to the values
                             // needs its own case; two falling through to this one would clash.
                             default: return "UnnamedLinkFails";
                             }
                         });

// What a killed run left under a temporary name is removed by the next write into that folder,
// only where its process is gone and only names of our own pattern.
TEST(AtomicFile, AWriteRemovesTemporariesWhoseProcessIsGone)
{
    // A child that exits at once supplies a process number that was just in use. It must be waited
    // for, since an ended child keeps its number until then. _exit() keeps the copy from running
    // the parent's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0); // its number now names no process
    // The first four characters of the tag stand for the machine, the rest for the boot. Each
    // variant changes one part and is sure to differ: "12ab0000" gives "12ab0001" for another boot
    // and "00000000" for another machine.
    const std::string tag = TemporaryNameTag();
    const std::string machine = tag.substr(0, 4);
    const std::string otherBoot = machine + (tag.substr(4) == "0000" ? "0001" : "0000");
    const std::string otherMachine = (machine == "0000" ? "0001" : "0000") + tag.substr(4);
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A number from an earlier boot says nothing about the process that has it now, and one from
    // another machine cannot be checked here. The sixth name has five characters after "qm" where
    // six are needed; the last has one too many at its end.
    const std::vector<Case> cases = {
        {".a.txt.modify.qmAb12Cd-" + dead + "-" + tag, true},
        {".a.txt.modify.qmAb12Ce-" + alive + "-" + tag, false},       // still running
        {".a.txt.modify.qmAb12Cf-" + alive + "-" + otherBoot, true},  // before a restart
        {".a.txt.modify.qmAb12Cg-" + dead + "-" + otherMachine, false}, // another machine's
        {"a.txt.modify.qmAb12Ch-" + dead + "-" + tag, false},           // not hidden
        {".a.txt.modify.qmAb12C-" + dead + "-" + tag, false},           // not our pattern
        {".a.txt.modify.qmAb12Ci-" + dead + "-" + tag + "x", false},
    };
    TempDir dir;
    for (const Case& c : cases)
        dir.write(c.name, "partial");
    // The destination is unrelated to the leftovers' names, so the sweep must cover the whole
    // folder.
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.path("b.txt"), AtomicFile::AtLink::Replace, error)) << error;
    ASSERT_TRUE(file.commit(error)) << error;
    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(dir.path(c.name)), c.removed) << c.name;
}

// A temporary name that a write leaves while it runs has the pattern the sweep knows.
TEST(AtomicFile, ATemporaryNameTellsItsProcess)
{
    // This way gives the unfinished file a visible name, which the listing below needs.
    AtomicFile::setCreationForTesting(AtomicFile::Creation::Named);
    TempDir dir;
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.path("c.txt"), AtomicFile::AtLink::Replace, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.folder()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    const std::string end = "-" + std::to_string(::getpid()) + "-" + TemporaryNameTag();
    EXPECT_EQ(names[0].rfind(".c.txt.qm", 0), 0u) << names[0];
    // Nine characters of prefix, six that vary, then the process number and tag.
    EXPECT_EQ(names[0].size(), std::string(".c.txt.qm").size() + 6 + end.size()) << names[0];
    EXPECT_TRUE(names[0].ends_with(end)) << names[0];
    file.discard();
    AtomicFile::setCreationForTesting(AtomicFile::Creation::Best);
}

} // namespace
} // namespace qm
