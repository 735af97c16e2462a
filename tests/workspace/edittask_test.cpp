/*
 * Covers the preparation of a task for editing, which writes the paths of its files to an .edt
 * list and makes sure a .ttp settings file exists beside it. PrepareEditTask derives both names
 * from the task's text and puts them in a "task" folder below the given one. Existing settings are
 * read but not rewritten, and come back in saved when they are complete. The tests use a temporary
 * folder and inspect the files afterwards.
 */
#include "workspace/edittask.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm {
namespace {

using test::TempDir;

// Nothing may be created on this path, not even the folder, and noFiles tells the caller that this
// is no write error.
TEST(EditTask, TaskWithoutFilesWritesNothing)
{
    TempDir dir;
    TaskTree t;
    const TaskNode* task = t.addTopLevel("empty");
    const EditTaskFiles r = PrepareEditTask(*task, dir.folder() + "data");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.noFiles);
    EXPECT_EQ(r.message, "You didn't select files");
    EXPECT_FALSE(std::filesystem::exists(dir.path("data/task")));
}

TEST(EditTask, WritesTheDirectChildrenInOrderAndCreatesEmptySettings)
{
    TempDir dir;
    TaskTree t;
    TaskNode* task = t.addTopLevel("Sales 2026");
    t.setTag(t.addLastChild(task, "b"), "/in/b.txt");
    TaskNode* a = t.addLastChild(task, "a");
    // The length is spelled out because of the NUL inside: 6 for the remark, 1 for the NUL and 9
    // for the path make 16.
    t.setTag(a, std::string("remark\0/in/a.txt", 16));
    t.setTag(t.addLastChild(a, "deeper"), "/in/not-listed.txt");
    t.addLastChild(task, "no link");

    EditTaskFiles r = PrepareEditTask(*task, dir.folder());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.settingsStem, dir.path("task/Sales 2026"));
    // A child without a link still gets its empty line, so lines and children match one to one;
    // the deeper node is left out.
    EXPECT_EQ(dir.read("task/Sales 2026.edt"), "/in/b.txt\r\n/in/a.txt\r\n\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path("task/Sales 2026.ttp")));
    EXPECT_EQ(dir.read("task/Sales 2026.ttp"), "");
    // The newly created settings file is empty, which does not count as complete settings.
    EXPECT_FALSE(r.saved);
    EXPECT_FALSE(HasCompleteSettings(*task, dir.folder()));
}

// Looking at a task's settings never costs them: a settings file is left exactly as it is,
// complete or not, and complete settings come back to be shown.
TEST(EditTask, LeavesASettingsFileAsItIs)
{
    TempDir dir;
    TaskTree t;
    TaskNode* task = t.addTopLevel("T");
    t.setTag(t.addLastChild(task, "f"), "/in/f.txt");

    dir.write("task/T.ttp", "2 lines\r\nonly\r\n");
    EditTaskFiles r = PrepareEditTask(*task, dir.folder());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(dir.read("task/T.ttp"), "2 lines\r\nonly\r\n");
    EXPECT_FALSE(r.saved);

    TaskSettings s;
    s.pageCode = "4";
    s.find1 = "cat";
    std::string error;
    ASSERT_TRUE(WriteTaskSettings(dir.path("task/T.ttp"), s, error)) << error;
    const std::string complete = dir.read("task/T.ttp");
    r = PrepareEditTask(*task, dir.folder());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(dir.read("task/T.ttp"), complete);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(*r.saved, s);
    EXPECT_TRUE(HasCompleteSettings(*task, dir.folder()));

    // Run Task writes the list from the nodes as they are now.
    t.setTag(t.addLastChild(task, "g"), "/in/g.txt");
    ASSERT_TRUE(WriteTaskFileListOf(*task, dir.folder(), error)) << error;
    EXPECT_EQ(dir.read("task/T.edt"), "/in/f.txt\r\n/in/g.txt\r\n");
}

TEST(EditTask, NoTaskTextWritesOutsideTheTaskFolder)
{
    TempDir dir;
    // From data/task, "../../escape" would lead to the temporary folder itself, which the scan
    // below covers.
    for (const char* text : {"../../escape", "..", ".", "/etc/passwd", "a/b"}) {
        SCOPED_TRACE(text);
        TaskTree t;
        TaskNode* task = t.addTopLevel(text);
        t.setTag(t.addLastChild(task, "f"), "/in/f.txt");
        const EditTaskFiles r = PrepareEditTask(*task, dir.folder() + "data");
        ASSERT_TRUE(r.ok) << r.message;
        // Whatever the text, the file name must end up as a single component directly inside the
        // task folder.
        EXPECT_EQ(std::filesystem::path(r.settingsStem).parent_path(), std::filesystem::path(dir.path("data/task")));
    }
    std::size_t outside = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.folder()))
        if (e.is_regular_file() && e.path().parent_path() != std::filesystem::path(dir.path("data/task")))
            ++outside;
    EXPECT_EQ(outside, 0u);
}

TEST(EditTask, UnwritableTaskFolderIsReported)
{
    TempDir dir;
    // A plain file occupies the folder's name, so the folder cannot be created. With noFiles
    // false, this stays distinct from a task without files.
    dir.write("data/task", "a file where the folder should be");
    TaskTree t;
    TaskNode* task = t.addTopLevel("T");
    t.addLastChild(task, "f");
    const EditTaskFiles r = PrepareEditTask(*task, dir.folder() + "data");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.noFiles);
    EXPECT_FALSE(r.message.empty());
}

} // namespace
} // namespace qm
