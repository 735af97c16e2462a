// Where the program keeps its "task" and "outcome/merge" folders: the data folder.
#pragma once

#include <string>
#include <vector>

namespace qm {

// The data folder, in this order of preference: `chosen` when not empty (the runner's
// --data-folder), the environment variable QUILLMERE_DATA_FOLDER when set and not empty, else
// $XDG_DATA_HOME/quillmere, where a relative XDG_DATA_HOME counts as unset, and ~/.local/share/
// quillmere by default. Never the program's own folder. The result has no trailing "/" (except
// for "/" itself); the folder is not created.
std::string ResolveDataFolder(const std::string& chosen = {});

// True when neither `chosen` nor QUILLMERE_DATA_FOLDER picks the folder, so that
// ResolveDataFolder gives the per-user default.
bool DataFolderIsDefault(const std::string& chosen = {});

// The folder of the running executable, "" when it cannot be told.
std::string ExecutableFolder();

// DATA/outcome/merge, and the merge file in it.
std::string MergeFolderPath(const std::string& dataFolder);
std::string MergeFilePath(const std::string& dataFolder);
// The piece of the merge file that shard `index` of `count` writes, beside the merge file.
std::string MergeShardPath(const std::string& dataFolder, int index, int count);

// Earlier versions kept the "task" folder beside the program. MoveFormerTasks moves the task
// files (*.ttp, *.edt) found in PROGRAM/task into DATA/task. A task whose name is taken there
// already is moved under the name followed by " (earlier)" (" (earlier 2)", …), so nothing is
// overwritten. Where the program's folder cannot be changed the files are copied and a second
// call finds its copies and does nothing. `message` names both folders and is empty when nothing
// was moved.
struct FormerTasksMove {
    int tasks = 0;
    std::vector<std::string> renamed; // the names given to tasks whose name was taken
    bool originalsKept = false;
    bool failed = false;
    std::string message;
};
FormerTasksMove MoveFormerTasks(const std::string& programFolder, const std::string& dataFolder);

} // namespace qm
