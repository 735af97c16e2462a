// Where the program keeps its "task" and "outcome/merge" folders: the data folder.
#pragma once

#include <string>

namespace qm {

// The data folder, in this order of preference: `chosen` when not empty (the runner's
// --data-folder), the environment variable QUILLMERE_DATA_FOLDER when set and not empty, the
// folder of the running executable when it is writable, else $XDG_DATA_HOME/quillmere
// (~/.local/share/quillmere). The result has no trailing "/" (except for "/" itself); the folder
// is not created.
std::string ResolveDataFolder(const std::string& chosen = {});

// The folder of the running executable, "" when it cannot be told.
std::string ExecutableFolder();

// DATA/outcome/merge, and the merge file in it.
std::string MergeFolderPath(const std::string& dataFolder);
std::string MergeFilePath(const std::string& dataFolder);
// The piece of the merge file that shard `index` of `count` writes, beside the merge file.
std::string MergeShardPath(const std::string& dataFolder, int index, int count);

} // namespace qm
