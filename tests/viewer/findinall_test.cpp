/*
 * Builds a small task tree whose file nodes point at real temporary files, then has AddFindResults
 * search them and add a top-level node with one link per file that holds the text.
 */
#include "viewer/findinall.h"

#include "../support/tempdir.h"
#include "workspace/tasktree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm {
namespace {

namespace fs = std::filesystem;

class FindInAll : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& content)
    {
        m_temp.write(name, content);
        return m_temp.path(name);
    }
    test::TempDir m_temp;
    // Initialised from m_temp, so it must stay declared after it.
    const fs::path m_dir = fs::path(m_temp.folder()).parent_path();
};

TEST_F(FindInAll, ListsTheFilesThatHoldTheTextWithExactCase)
{
    TaskTree tree;
    TaskNode* task = tree.addTopLevel("My Batch Task", 12, 13);
    TaskNode* a = tree.addLastChild(task, "a", 11);
    tree.setTag(a, file("a.txt", "has xyz inside"));
    TaskNode* b = tree.addLastChild(task, "b", 11);
    tree.setTag(b, file("b.txt", "has XYZ only"));
    TaskNode* c = tree.addLastChild(task, "c", 11);
    // The tag is a remark, a NUL and then the path. The NUL is added as a char because a string
    // literal would end at it.
    tree.setTag(c, std::string("remark") + '\0' + file("c.txt", "xyz again"));
    TaskNode* gone = tree.addLastChild(task, "gone", 11);
    tree.setTag(gone, (m_dir / "missing.txt").string());
    ASSERT_EQ(tree.count(), 5);

    TaskNode* result = AddFindResults(tree, "xyz");
    EXPECT_EQ(result->Index(), 6);
    EXPECT_TRUE(result->isTopLevel());
    EXPECT_EQ(result->Text(), "Include Files:xyz ");
    EXPECT_EQ(result->Image(), 12);
    EXPECT_EQ(result->SelectedImage(), 13);
    ASSERT_EQ(result->childCount(), 2);
    EXPECT_EQ(result->child(0)->Text(), "a");
    EXPECT_EQ(result->child(0)->Tag(), a->Tag());
    EXPECT_EQ(result->child(0)->Image(), 0);
    EXPECT_EQ(result->child(1)->Tag(), c->Tag());   // the remark travels with the link

    // A second run finds each file once for every place it is listed.
    TaskNode* again = AddFindResults(tree, "xyz");
    // The first run's two links are searched too: a, c and their links make 4.
    EXPECT_EQ(again->childCount(), 4);
    EXPECT_EQ(tree.topLevelCount(), 3);
}

} // namespace
} // namespace qm
