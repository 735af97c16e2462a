/*
 * Keeps a task's files on disk: the list of its linked paths (.edt) and its settings (.ttp), both
 * named from one stem made of the data folder and the task's text. PrepareEditTask makes the
 * folder, writes the list, then creates or reads the settings; HasCompleteSettings only reads.
 */
#include "workspace/edittask.h"

#include "base/fileio.h"
#include "base/message.h"

#include <filesystem>

namespace qm {

TaskFileList TaskFilesOf(const TaskNode& task)
{
    TaskFileList files;
    files.reserve(static_cast<std::size_t>(task.childCount()));
    // Only direct children count, in sibling order, and a child without a link still takes an
    // entry.
    for (TaskNode* c = task.firstChild(); c; c = c->nextSibling())
        files.push_back(LinkPath(*c));
    return files;
}

namespace {

// Creates the task folder when it is missing; false with `error` set when it cannot be.
bool makeTaskFolder(const std::string& dataFolder, std::string& error)
{
    const std::string folder = TaskFolderPath(dataFolder);
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::filesystem::create_directories(folder, ec);
    // create_directories sets ec anew, so a not-found from the test above does not count as a
    // failure.
    if (ec) {
        error = "The task folder " + Quoted(folder) + " could not be created: " + ec.message();
        return false;
    }
    return true;
}

} // namespace

EditTaskFiles PrepareEditTask(const TaskNode& task, const std::string& dataFolder)
{
    EditTaskFiles r;
    if (!task.hasChildren()) {
        r.noFiles = true;
        r.message = std::string(kNoFilesSelected);
        return r;
    }
    std::string error;
    if (!makeTaskFolder(dataFolder, error) || !WriteTaskFileListOf(task, dataFolder, error)) {
        r.message = error;
        return r;
    }
    const std::string stem = TaskFileStem(dataFolder, task.Text());
    const std::string settingsPath = stem + ".ttp";
    // symlink_status does not follow links, so a dangling link counts as an existing file and is
    // not replaced by an empty one.
    std::error_code ec;
    // A look at the settings must never cost them: only a task without a settings file gets an
    // empty one.
    if (!std::filesystem::exists(std::filesystem::symlink_status(settingsPath, ec))) {
        if (!WriteFileAtomically(settingsPath, {}, error)) {
            r.message = error;
            return r;
        }
    } else {
        TaskSettings saved;
        // Settings that cannot be read are no failure: saved stays unset and ok still becomes
        // true.
        std::string readError;
        if (ReadTaskSettings(settingsPath, saved, readError))
            r.saved = std::move(saved);
    }
    r.ok = true;
    r.settingsStem = stem;
    return r;
}

bool WriteTaskFileListOf(const TaskNode& task, const std::string& dataFolder, std::string& error)
{
    return makeTaskFolder(dataFolder, error)
        && WriteTaskFileList(TaskFileStem(dataFolder, task.Text()) + ".edt", TaskFilesOf(task), error);
}

bool HasCompleteSettings(const TaskNode& task, const std::string& dataFolder)
{
    TaskSettings settings;
    std::string error;
    return ReadTaskSettings(TaskFileStem(dataFolder, task.Text()) + ".ttp", settings, error);
}

} // namespace qm
