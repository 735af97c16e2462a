/*
 * Checks the text listing of a document: ListDocument loads the file and prints a line per node,
 * indented by depth, with the resolved link after a tab. Messages go to the second stream. The
 * return value is 0 for a full listing, 1 when reading stopped partway and 2 when the document
 * could not be opened.
 */
#include "workspace/listing.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qm {
namespace {

using test::TempDir;

const std::string FF = "\xFF";

TEST(ListDocument, PrintsDepthTextAndResolvedLink)
{
    TempDir dir;
    dir.write("doc.tsk", "\"K 0\",\"Task\",\"" + FF + "\"\r\n"
                         "\"K 1\",\"a\",\"note" + FF + "a.txt\"\r\n"
                         "\"K 2\",\"deep\",\"" + FF + "/abs/d.txt\"\r\n"
                         "\"K 0\",\"Other\",\"" + FF + "\"\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(ListDocument(dir.path("doc.tsk"), out, err), 0);
    // The remark "note" is not printed, and nodes without a link get no tab.
    EXPECT_EQ(out.str(), "Task\n  a\t" + dir.path("a.txt") + "\n    deep\t/abs/d.txt\nOther\n");
    EXPECT_EQ(err.str(), "");
}

TEST(ListDocument, RelativeDocumentPathStillListsFullLinkPaths)
{
    TempDir dir;
    dir.write("sub/doc.tsk", "\"K 0\",\"Task\",\"" + FF + "\"\r\n\"K 1\",\"a\",\"" + FF + "file1.txt\"\r\n");
    // The current folder belongs to the whole process, so it is restored at the end. The checks in
    // between use EXPECT, which does not leave the test early and skip that step.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.folder());
    const std::string here = std::filesystem::current_path().string();   // symbolic links resolved
    for (const char* given : {"sub/doc.tsk", "./sub/doc.tsk", "sub/./doc.tsk"}) {
        SCOPED_TRACE(given);
        std::ostringstream out, err;
        EXPECT_EQ(ListDocument(given, out, err), 0);
        EXPECT_EQ(out.str(), "Task\n  a\t" + here + "/sub/file1.txt\n");
    }
    std::filesystem::current_path(before);
}

TEST(ListDocument, MalformedRecordListsWhatWasReadAndExitsOne)
{
    TempDir dir;
    dir.write("doc.tsk", "\"K 0\",\"Task\",\"" + FF + "\"\r\n\"K 7\",\"orphan\",\"" + FF + "\"\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(ListDocument(dir.path("doc.tsk"), out, err), 1);
    EXPECT_EQ(out.str(), "Task\n");
    EXPECT_NE(err.str().find("record 2"), std::string::npos) << err.str();
}

TEST(ListDocument, EmptyAndMissingDocuments)
{
    TempDir dir;
    dir.write("empty.tsk", "");
    std::ostringstream out, err;
    // An empty document is listed with the first task that loading supplies.
    EXPECT_EQ(ListDocument(dir.path("empty.tsk"), out, err), 0);
    EXPECT_EQ(out.str(), "My Batch Task\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(ListDocument(dir.path("missing.tsk"), out2, err2), 2);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("missing.tsk"), std::string::npos);
}

} // namespace
} // namespace qm
