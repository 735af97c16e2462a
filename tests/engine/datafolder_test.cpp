/*
 * Checks where the engine keeps its data and how task files left beside the program get there. The
 * first test drives the choice of folder through a table of option and environment values, with a
 * scoped guard putting the environment back after each row. The others build a "bin" and a "data"
 * folder in a temporary directory, call the move, and compare files, counts and message. Most call
 * it again, because a repeated call must change nothing. The last takes away write permission, in
 * a child process when the tests run as root.
 */
#include "engine/datafolder.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets (or, with nullptr, removes) an environment variable for one scope.
class Env {
public:
    Env(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string, since the pointer getenv gives may no longer be
        // valid once setenv or unsetenv has run.
        if (const char* old = std::getenv(name))
            m_old = old;
        // nullptr and "" are different cases: the first leaves the variable unset, the second sets
        // it to an empty text. The table below uses both.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Env()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty optional means the variable was not set before, so the destructor removes it rather
    // than setting it to "".
    std::optional<std::string> m_old;
};

// Counts the direct entries of a folder, without descending. A folder that cannot be opened gives
// the end iterator through the error code, so the count is 0.
std::size_t entries(const std::string& folder)
{
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

} // namespace

TEST(DataFolder, OptionThenEnvironmentThenTheXdgFolderNeverTheProgramsFolder)
{
    struct Case {
        const char* chosen;
        const char* env;
        const char* xdg;
        const char* home;
        const char* expected;
        bool isDefault;
    };
    // Each row makes one source win: the option, then the program's own variable, then
    // XDG_DATA_HOME, then HOME. An empty value counts as unset, and a trailing slash is dropped,
    // so "/chosen/" becomes "/chosen".
    const Case cases[] = {
        {"/chosen/", "/from/env", "/xdg", "/home/ann", "/chosen", false},
        {"", "/from/env/", "/xdg", "/home/ann", "/from/env", false},
        {"", nullptr, "/xdg/", "/home/ann", "/xdg/quillmere", true},
        {"", "", "/xdg", "/home/ann", "/xdg/quillmere", true},
        {"", nullptr, nullptr, "/home/ann/", "/home/ann/.local/share/quillmere", true},
        {"", nullptr, "", "/home/ann", "/home/ann/.local/share/quillmere", true},
        // A relative XDG_DATA_HOME is not a valid setting and is ignored.
        {"", nullptr, "relative/data", "/home/ann", "/home/ann/.local/share/quillmere", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The three guards live for one pass of the loop, so no row sees the values of the row
        // before.
        Env env("QUILLMERE_DATA_FOLDER", c.env), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(qm::ResolveDataFolder(c.chosen), c.expected);
        EXPECT_EQ(qm::DataFolderIsDefault(c.chosen), c.isDefault);
    }

    // Without HOME the user's home folder comes from the password entry, not the root folder.
    Env env("QUILLMERE_DATA_FOLDER", nullptr), xdg("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
    const std::string folder = qm::ResolveDataFolder();
    EXPECT_NE(folder, "/.local/share/quillmere");
    // Only the end is compared, because the home folder in front of it depends on the account that
    // runs the test.
    EXPECT_TRUE(folder.ends_with("/.local/share/quillmere")) << folder;

    // The test runs from the build tree, which is writable; it is still not the data folder.
    EXPECT_FALSE(qm::ExecutableFolder().empty());
    EXPECT_NE(folder, qm::ExecutableFolder());

    EXPECT_EQ(qm::MergeFilePath("/d"), "/d/outcome/merge/merge-application-file.txt");
    EXPECT_EQ(qm::MergeFolderPath("/d/"), "/d/outcome/merge");
}

TEST(DataFolder, TasksOfAnEarlierVersionAreMovedOnceAndNothingIsOverwritten)
{
    qm::test::TempDir dir;
    // Four tasks cover the cases: "sums" is new, "only list" lacks its settings, "taken" clashes
    // with different settings, and "same" is already there byte for byte.
    dir.write("bin/task/sums.ttp", "settings of sums");
    dir.write("bin/task/sums.edt", "list of sums");
    dir.write("bin/task/only list.edt", "a list");
    dir.write("bin/task/taken.ttp", "old settings");
    dir.write("bin/task/taken.edt", "old list");
    dir.write("bin/task/same.ttp", "same");
    dir.write("data/task/taken.ttp", "new settings");
    dir.write("data/task/same.ttp", "same");

    const qm::FormerTasksMove move = qm::MoveFormerTasks(dir.path("bin"), dir.path("data"));
    // "sums", "only list" and "taken" count; "same" does not, as nothing had to be moved for it.
    EXPECT_EQ(move.tasks, 3);
    EXPECT_FALSE(move.failed);
    EXPECT_FALSE(move.originalsKept);
    EXPECT_NE(move.message.find(dir.path("bin/task")), std::string::npos) << move.message;
    EXPECT_NE(move.message.find(dir.path("data/task")), std::string::npos) << move.message;
    EXPECT_NE(move.message.find("\"taken (earlier)\""), std::string::npos) << move.message;

    EXPECT_EQ(dir.read("data/task/sums.ttp"), "settings of sums");
    EXPECT_EQ(dir.read("data/task/sums.edt"), "list of sums");
    EXPECT_EQ(dir.read("data/task/only list.edt"), "a list");
    EXPECT_EQ(dir.read("data/task/taken.ttp"), "new settings");
    EXPECT_EQ(dir.read("data/task/taken (earlier).ttp"), "old settings");
    // data/task had no taken.edt, yet the list is renamed too: settings and list must keep one
    // common name to remain one task.
    EXPECT_EQ(dir.read("data/task/taken (earlier).edt"), "old list");
    // A file that is already there with the same bytes is not made twice; the old folder is gone.
    EXPECT_EQ(entries(dir.path("data/task")), 7u);
    EXPECT_FALSE(fs::exists(dir.path("bin/task/same.ttp")) && fs::exists(dir.path("bin/task/sums.ttp")));

    const qm::FormerTasksMove again = qm::MoveFormerTasks(dir.path("bin"), dir.path("data"));
    EXPECT_EQ(again.tasks, 0);
    EXPECT_EQ(again.message, "");
    EXPECT_EQ(entries(dir.path("data/task")), 7u);
}

TEST(DataFolder, OtherFilesStayAndTheSameFolderIsLeftAlone)
{
    qm::test::TempDir dir;
    dir.write("bin/task/notes.txt", "mine");
    dir.write("bin/task/t.ttp", "s");
    // The trailing slash makes the two texts differ while they name the same folder, so this fails
    // if the paths are compared as plain strings.
    ASSERT_EQ(qm::MoveFormerTasks(dir.path("bin"), dir.path("bin/")).message, "");
    EXPECT_EQ(dir.read("bin/task/t.ttp"), "s");
    EXPECT_EQ(qm::MoveFormerTasks(dir.path("nothing here"), dir.path("data")).message, "");
    // With no former tasks to move, the data folder is not even created.
    EXPECT_FALSE(fs::exists(dir.path("data")));

    EXPECT_EQ(qm::MoveFormerTasks(dir.path("bin"), dir.path("data")).tasks, 1);
    EXPECT_EQ(dir.read("bin/task/notes.txt"), "mine");
    EXPECT_EQ(dir.read("data/task/t.ttp"), "s");
}

// Returns "" when the copy from a folder the user may not change behaves, else what went wrong.
std::string copyFromAReadOnlyProgramFolder(const qm::test::TempDir& dir)
{
    // Problems come back as text instead of through EXPECT, because this may run in a forked
    // child, whose recorded failures the parent would not see.
    const qm::FormerTasksMove move = qm::MoveFormerTasks(dir.path("bin"), dir.path("data"));
    if (move.tasks != 1 || !move.originalsKept || move.message.find("Copied") == std::string::npos)
        return "first call: " + move.message;
    if (dir.read("data/task/t.ttp") != "s" || dir.read("bin/task/t.ttp") != "s")
        return "the copy or the original is not whole";
    // The original is still in place, so the second call has to recognise its own copy: no
    // message, and still one entry rather than an "(earlier)" twin.
    const qm::FormerTasksMove again = qm::MoveFormerTasks(dir.path("bin"), dir.path("data"));
    if (!again.message.empty() || entries(dir.path("data/task")) != 1)
        return "second call: " + again.message;
    return {};
}

TEST(DataFolder, AProgramFolderThatCannotBeChangedIsCopiedFromOnce)
{
    qm::test::TempDir dir;
    dir.write("bin/task/t.ttp", "s");
    fs::create_directories(dir.path("data"));
    // Without write permission on the folder its entries can be read but not removed, which forces
    // a copy. The mode is given back at the end.
    ASSERT_EQ(::chmod(dir.path("bin/task").c_str(), 0555), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(copyFromAReadOnlyProgramFolder(dir), "");
    } else {
        // Root may change any folder: the check runs as the user "nobody" in a child process.
        const uid_t nobody = 65534;
        // The child gives up root before it calls the move, so the data folder must belong to its
        // user beforehand.
        ASSERT_EQ(::chown(dir.path("data").c_str(), nobody, nobody), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first: after setuid the process would no longer be allowed to change
            // it. Exit code 3 tells this failure from a failed check, which gives 1.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            ::_exit(copyFromAReadOnlyProgramFolder(dir).empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only if the child ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ::chmod(dir.path("bin/task").c_str(), 0755);
}
