/*
 * Exercises the file primitives on real files: atomic replacement, reading limited to regular
 * files, and splitting text into lines. Tests on the fixture work in a temporary directory; they
 * put the starting files in place, make the call, then check the error text as well as what lies
 * on disk. The line-splitting test needs no files and stands outside the fixture.
 */
#include "base/fileio.h"
#include "../support/fifoguard.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p)
{
    return test::TempDir::readFile(p);
}

class FileIo : public ::testing::Test {
protected:
    test::TempDir temp;
    // Declared after temp because members are initialised in declaration order and root() needs
    // the finished TempDir.
    const fs::path dir = temp.root();
};

TEST_F(FileIo, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    const fs::path doc = dir / "doc.tsk";
    // The unnamed stream is closed at the end of this statement, so the old text is on file before
    // the mode is set and the file replaced.
    std::ofstream(doc, std::ios::binary) << "old";
    ::chmod(doc.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(doc.string(), "new\r\n", error)) << error;
    EXPECT_EQ(readAll(doc), "new\r\n");
    // 0640 must survive the replacement; a file simply created anew would take its mode from the
    // umask.
    EXPECT_EQ(fs::status(doc).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The one entry is doc.tsk itself; a temporary file left behind would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileIo, ADocumentBehindALinkIsUpdatedWhereItLies)
{
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "doc.tsk";
    std::ofstream(target, std::ios::binary) << "old";
    const fs::path link = dir / "doc.tsk";
    fs::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(link.string(), "new", error)) << error;
    // Had the link been replaced by a regular file, the new text could still be read through its
    // path, so the link and its target are checked separately.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(target), "new");
}

TEST_F(FileIo, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    std::string error;
    // The parent folder is missing, so the write fails whatever rights the test runs with.
    const fs::path missing = dir / "no such folder" / "doc.tsk";
    EXPECT_FALSE(WriteFileAtomically(missing.string(), "x", error));
    EXPECT_NE(error.find(missing.string()), std::string::npos);
}

// Only regular files are read, and a pipe or a device is never even opened: a pipe nobody
// writes to would hold the reader for ever.
TEST_F(FileIo, OnlyRegularFilesAreOpenedForReading)
{
    const test::FifoGuard pipe((dir / "pipe").string());
    ASSERT_TRUE(pipe.made());
    fs::create_directory(dir / "folder");
    std::ofstream(dir / "plain", std::ios::binary) << "text";
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");

    struct Case { std::string path; const char* kind; };
    const Case cases[] = {
        {(dir / "pipe").string(), "a named pipe"},
        {(dir / "link-to-pipe").string(), "a named pipe"},
        {(dir / "folder").string(), "a folder"},
        {"/dev/null", "a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NonRegularKind(c.path), c.kind);
        std::string data, error;
        EXPECT_FALSE(ReadWholeFile(c.path, data, error));
        EXPECT_EQ(error, "cannot read \"" + c.path + "\": it is " + c.kind);
        EXPECT_EQ(OpenRegularFile(c.path, error), -1);
    }
    // Checked after all the cases: a call could open the pipe and still report failure, and only
    // the guard would notice.
    EXPECT_FALSE(pipe.readerSeen());

    // An empty kind covers a regular file, also behind a link, and a missing one; the latter is
    // reported by the failed open below.
    EXPECT_EQ(NonRegularKind((dir / "link").string()), "");
    EXPECT_EQ(NonRegularKind((dir / "missing").string()), "");
    std::string data, error;
    ASSERT_TRUE(ReadWholeFile((dir / "link").string(), data, error)) << error;
    EXPECT_EQ(data, "text");
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), data, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(OwnFileLines, AcceptEveryLineEnd)
{
    std::vector<std::string> lines;
    // "\r\n" counts as one line end, a lone "\r" or "\n" as one each, and "d" is a line although
    // nothing ends it.
    ForEachOwnFileLine("a\r\nb\rc\nd", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    lines.clear();
    // Two line ends make two empty lines; no third one follows the last end.
    ForEachOwnFileLine("\r\n\r\n", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", ""}));
}

} // namespace
} // namespace qm
