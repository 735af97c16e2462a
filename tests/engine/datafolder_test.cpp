#include "engine/datafolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets an environment variable for one scope.
struct Env {
    std::string name;
    std::string old;
    bool had;
    Env(const char* n, const char* value) : name(n)
    {
        const char* o = std::getenv(n);
        had = o != nullptr;
        old = o ? o : "";
        if (value)
            ::setenv(n, value, 1);
        else
            ::unsetenv(n);
    }
    ~Env()
    {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

} // namespace

TEST(DataFolder, ChosenThenEnvironmentThenTheProgramsFolder)
{
    Env env("QUILLMERE_DATA_FOLDER", "/from/env/");
    EXPECT_EQ(qm::ResolveDataFolder("/chosen/"), "/chosen");
    EXPECT_EQ(qm::ResolveDataFolder(), "/from/env");
    {
        Env none("QUILLMERE_DATA_FOLDER", nullptr);
        // The test's own folder (the build tree) is writable.
        EXPECT_EQ(qm::ResolveDataFolder(), qm::ExecutableFolder());
        EXPECT_FALSE(qm::ExecutableFolder().empty());
    }
    EXPECT_EQ(qm::MergeFilePath("/d"), "/d/outcome/merge/merge-application-file.txt");
    EXPECT_EQ(qm::MergeFolderPath("/d/"), "/d/outcome/merge");
}
