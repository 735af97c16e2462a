#include "engine/datafolder.h"

#include "base/fileio.h"
#include "base/message.h"
#include "taskdef/tasksettings.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace qm {

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $HOME, else the home folder of the user's password entry: with HOME unset the default must
// not turn into a folder at the root.
std::string homeFolder()
{
    if (std::string home = environment("HOME"); !home.empty())
        return withoutTrailingSlash(home);
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return withoutTrailingSlash(found->pw_dir);
    return "/tmp";
}

bool isTaskFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".ttp" || ext == ".edt";
}

bool sameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

bool sameContent(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::string left, right, error;
    return ReadWholeFile(a.string(), left, error) && ReadWholeFile(b.string(), right, error) && left == right;
}

// One task's files in the old folder: the same stem, ".ttp" and/or ".edt".
struct FormerTask {
    std::string stem;
    std::vector<std::string> extensions;
};

// True when every file of `task` stands in `to` under `stem` with the same bytes.
bool alreadyThere(const FormerTask& task, const fs::path& from, const fs::path& to, const std::string& stem)
{
    for (const std::string& ext : task.extensions)
        if (!sameContent(from / (task.stem + ext), to / (stem + ext)))
            return false;
    return true;
}

bool stemFree(const fs::path& to, const std::string& stem)
{
    for (const char* ext : {".ttp", ".edt"}) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to / (stem + ext), ec)))
            return false;
    }
    return true;
}

// Links the file under its new name and removes the old one, or copies where a link is not
// possible (another file system, a folder the user may not change). Neither way replaces a file
// that is there; a failed copy is removed again. `kept` tells that the original is still there.
bool moveFile(const fs::path& from, const fs::path& to, bool& kept)
{
    std::error_code ec;
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0)
            kept = true;
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) {
        if (ec != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(to, ignored);
        }
        return false;
    }
    if (::unlink(from.c_str()) != 0)
        kept = true;
    return true;
}

std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string ExecutableFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool DataFolderIsDefault(const std::string& chosen)
{
    return chosen.empty() && environment("QUILLMERE_DATA_FOLDER").empty();
}

std::string ResolveDataFolder(const std::string& chosen)
{
    if (!chosen.empty())
        return withoutTrailingSlash(chosen);
    if (std::string env = environment("QUILLMERE_DATA_FOLDER"); !env.empty())
        return withoutTrailingSlash(env);
    // A relative XDG_DATA_HOME is invalid and ignored, as if it were unset.
    if (std::string xdg = environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return withoutTrailingSlash(xdg) + "/quillmere";
    return homeFolder() + "/.local/share/quillmere";
}

std::string MergeFolderPath(const std::string& dataFolder)
{
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "outcome/merge";
}

std::string MergeFilePath(const std::string& dataFolder)
{
    return MergeFolderPath(dataFolder) + "/merge-application-file.txt";
}

std::string MergeShardPath(const std::string& dataFolder, int index, int count)
{
    return MergeFilePath(dataFolder) + ".shard-" + std::to_string(index) + "-of-" + std::to_string(count);
}

FormerTasksMove MoveFormerTasks(const std::string& programFolder, const std::string& dataFolder)
{
    FormerTasksMove result;
    if (programFolder.empty() || dataFolder.empty())
        return result;
    const fs::path from = TaskFolderPath(programFolder);
    const fs::path to = TaskFolderPath(dataFolder);
    std::error_code ec;
    if (!fs::is_directory(from, ec) || sameFolder(programFolder, dataFolder) || sameFolder(from, to))
        return result;

    std::map<std::string, FormerTask> tasks;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        std::error_code typeError;
        if (!entry.is_symlink(typeError) && entry.is_regular_file(typeError) && isTaskFile(entry.path())) {
            FormerTask& task = tasks[entry.path().stem().string()];
            task.stem = entry.path().stem().string();
            task.extensions.push_back(entry.path().extension().string());
        }
    }

    for (const auto& [name, task] : tasks) {
        // A copy made by an earlier call (the old folder could not be changed) is not made again.
        std::string stem = name;
        bool done = alreadyThere(task, from, to, stem);
        for (int n = 1; !done && !stemFree(to, stem); ++n) {
            stem = name + (n == 1 ? std::string(" (earlier)") : " (earlier " + std::to_string(n) + ")");
            done = alreadyThere(task, from, to, stem);
        }
        if (done)
            continue;
        fs::create_directories(to, ec);
        bool movedAll = true;
        for (const std::string& ext : task.extensions)
            movedAll = moveFile(from / (name + ext), to / (stem + ext), result.originalsKept) && movedAll;
        if (!movedAll) {
            result.failed = true;
            continue;
        }
        ++result.tasks;
        if (stem != name)
            result.renamed.push_back(stem);
    }
    // The old folder goes when nothing else is left in it.
    fs::remove(from, ec);

    const std::string fromText = from.string(), toText = to.string();
    if (result.tasks > 0) {
        result.message = (result.originalsKept ? "Copied " : "Moved ")
            + plural(static_cast<std::size_t>(result.tasks), "task", "tasks") + " of an earlier version from "
            + fromText + " to " + toText + ".";
        if (!result.renamed.empty()) {
            result.message += " Names already in use there were given \" (earlier)\":";
            for (const std::string& stem : result.renamed)
                result.message += " " + Quoted(stem);
            result.message += ".";
        }
    }
    if (result.failed) {
        if (!result.message.empty())
            result.message += ' ';
        result.message += "Some task files in " + fromText + " could not be moved to " + toText + "; they are still there.";
    }
    return result;
}

} // namespace qm
