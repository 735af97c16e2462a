// A temporary folder holding a task's inputs and data folder, and a way to run the task over it.
#pragma once

#include "engine/run.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qmtest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines joined with CR LF after each.
inline std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

class TaskFolder {
public:
    const fs::path& root() const { return m_dir.root(); }
    std::string path(const std::string& relative) const { return (root() / relative).string(); }
    std::string dataFolder() const { return path("data"); }
    void write(const std::string& relative, const std::string& bytes) const { writeFile(root() / relative, bytes); }
    std::string read(const std::string& relative) const { return readFile(root() / relative); }
    bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(root() / relative)); }

    // Every file below the root (folders left out), by relative path, with its bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            if (!entry.is_directory())
                out[fs::relative(entry.path(), root()).string()] = entry.is_symlink() ? "<link>" : readFile(entry.path());
        return out;
    }

    struct Result {
        qm::RunSummary summary;
        std::vector<std::string> problems;
        std::vector<std::string> mergeShown;
        std::vector<std::pair<int, int>> progress;
        std::vector<qm::FileReport> reports;
    };

    // Runs the task over inputs given relative to the root; the file count is the list's size
    // unless given. Lines end as the original program ends them (CR LF, or LF with `unixLines`)
    // unless the options say otherwise.
    Result run(const qm::TaskSettings& settings, const std::vector<std::string>& inputs, int fileCount = -1,
               bool unixLines = false) const
    {
        qm::RunOptions options;
        options.lineEnds = unixLines ? qm::LineEnds::Lf : qm::LineEnds::CrLf;
        return run(settings, inputs, options, fileCount);
    }

    Result run(const qm::TaskSettings& settings, const std::vector<std::string>& inputs,
               const qm::RunOptions& options, int fileCount = -1) const
    {
        qm::TaskFileList list;
        for (const std::string& input : inputs)
            list.push_back(path(input));
        Result result;
        qm::RunCallbacks callbacks;
        callbacks.problem = [&](const std::string& m) { result.problems.push_back(m); };
        callbacks.mergeCompleted = [&](const std::string& f) { result.mergeShown.push_back(f); };
        callbacks.progress = [&](int done, int total) { result.progress.emplace_back(done, total); };
        callbacks.fileDone = [&](const qm::FileReport& r) { result.reports.push_back(r); };
        result.summary = qm::RunTaskFiles(settings, list, dataFolder(),
                                          fileCount < 0 ? static_cast<int>(list.size()) : fileCount, options, callbacks);
        return result;
    }

private:
    qm::test::TempDir m_dir;
};

} // namespace qmtest
