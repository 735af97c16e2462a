#include "engine/datafolder.h"

#include <cstdlib>
#include <unistd.h>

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

std::string ResolveDataFolder(const std::string& chosen)
{
    if (!chosen.empty())
        return withoutTrailingSlash(chosen);
    if (std::string env = environment("QUILLMERE_DATA_FOLDER"); !env.empty())
        return withoutTrailingSlash(env);
    if (std::string exe = ExecutableFolder(); !exe.empty() && ::access(exe.c_str(), W_OK) == 0)
        return exe;
    if (std::string xdg = environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return withoutTrailingSlash(xdg) + "/quillmere";
    return withoutTrailingSlash(environment("HOME")) + "/.local/share/quillmere";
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

} // namespace qm
