#include "workspace/edittask.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm {
namespace {

using test::TempDir;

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

TEST(EditTask, WritesTheDirectChildrenInOrderAndEmptiesTheSettings)
{
    TempDir dir;
    TaskTree t;
    TaskNode* task = t.addTopLevel("Sales 2026");
    t.setTag(t.addLastChild(task, "b"), "/in/b.txt");
    TaskNode* a = t.addLastChild(task, "a");
    t.setTag(a, std::string("remark\0/in/a.txt", 16));
    t.setTag(t.addLastChild(a, "deeper"), "/in/not-listed.txt");
    t.addLastChild(task, "no link");

    dir.write("task/Sales 2026.ttp", "31 old lines\r\n");
    const EditTaskFiles r = PrepareEditTask(*task, dir.folder());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.settingsStem, dir.path("task/Sales 2026"));
    EXPECT_EQ(dir.read("task/Sales 2026.edt"), "/in/b.txt\r\n/in/a.txt\r\n\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path("task/Sales 2026.ttp")));
    EXPECT_EQ(dir.read("task/Sales 2026.ttp"), "");
}

TEST(EditTask, NoTaskTextWritesOutsideTheTaskFolder)
{
    TempDir dir;
    for (const char* text : {"../../escape", "..", ".", "/etc/passwd", "a/b"}) {
        SCOPED_TRACE(text);
        TaskTree t;
        TaskNode* task = t.addTopLevel(text);
        t.setTag(t.addLastChild(task, "f"), "/in/f.txt");
        const EditTaskFiles r = PrepareEditTask(*task, dir.folder() + "data");
        ASSERT_TRUE(r.ok) << r.message;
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
