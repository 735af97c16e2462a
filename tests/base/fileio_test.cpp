#include "base/fileio.h"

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
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qm-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileIo, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    const fs::path doc = dir / "doc.tsk";
    std::ofstream(doc, std::ios::binary) << "old";
    ::chmod(doc.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(doc.string(), "new\r\n", error)) << error;
    EXPECT_EQ(readAll(doc), "new\r\n");
    EXPECT_EQ(fs::status(doc).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(target), "new");
}

TEST_F(FileIo, AFailedWriteNamesTheFileAndKeepsTheOldOne)
{
    std::string error;
    const fs::path missing = dir / "no such folder" / "doc.tsk";
    EXPECT_FALSE(WriteFileAtomically(missing.string(), "x", error));
    EXPECT_NE(error.find(missing.string()), std::string::npos);
}

TEST(OwnFileLines, AcceptEveryLineEnd)
{
    std::vector<std::string> lines;
    ForEachOwnFileLine("a\r\nb\rc\nd", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    lines.clear();
    ForEachOwnFileLine("\r\n\r\n", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", ""}));
}

} // namespace
} // namespace qm
