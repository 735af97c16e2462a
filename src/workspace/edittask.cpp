#include "workspace/edittask.h"

#include "base/fileio.h"
#include "base/message.h"

#include <filesystem>

namespace qm {

TaskFileList TaskFilesOf(const TaskNode& task)
{
    TaskFileList files;
    files.reserve(static_cast<std::size_t>(task.childCount()));
    for (TaskNode* c = task.firstChild(); c; c = c->nextSibling())
        files.push_back(LinkPath(*c));
    return files;
}

EditTaskFiles PrepareEditTask(const TaskNode& task, const std::string& dataFolder)
{
    EditTaskFiles r;
    if (!task.hasChildren()) {
        r.noFiles = true;
        r.message = std::string(kNoFilesSelected);
        return r;
    }
    const std::string folder = TaskFolderPath(dataFolder);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            r.message = "The task folder " + Quoted(folder) + " could not be created: " + ec.message();
            return r;
        }
    }
    const std::string stem = TaskFileStem(dataFolder, task.Text());
    std::string error;
    if (!WriteTaskFileList(stem + ".edt", TaskFilesOf(task), error) ||
        !WriteFileAtomically(stem + ".ttp", {}, error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    r.settingsStem = stem;
    return r;
}

} // namespace qm
