// Which entries of a file list may run at the same time, and which entries each shard of a run
// takes. Two entries must run one after the other, in list order, when one writes a file or a
// folder that the other reads or writes: the same input listed twice (its results collide),
// an input that another entry's result replaces, inputs whose part folders coincide, an input
// inside another's part folder, a file to insert that some entry writes. Such entries form a
// group; every other entry stands alone.
#pragma once

#include "taskdef/tasksettings.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

struct stat;

namespace qm {

// One name for every spelling of a path: the real path of its folder and its own name, or, when
// `follow` and it is a symbolic link (also one to a file not made yet), its target's; a name
// such as ".." is resolved whole. Folders are resolved once each.
class PathKeys {
public:
    // `seen`, when given, receives the lstat(2) of `path` that the key was found with (st_mode 0
    // when none was made or it failed).
    std::string key(const std::string& path, bool follow, int depth = 0, struct stat* seen = nullptr);

private:
    const std::string& folderKey(const std::string& folder);
    std::unordered_map<std::string, std::string> m_folders;
};

// What each entry of a run writes besides the merge file.
enum class EntryOutput {
    None,         // nothing (no operation, or a merge)
    ModifiedCopy, // the input's path with ".modify" appended
    PartFolder,   // the part folder beside the input
};

// A listed input as the run finds it before it starts: its key (a link followed) and, when it
// exists, its identity.
struct ListedInput {
    std::string key;
    bool exists = false;  // stat(2) found it
    bool regular = false; // ... as a regular file
    dev_t device = 0;
    ino_t inode = 0;
};

// Each listed input looked at once, on every core: one lstat(2) for a file that is no link.
std::vector<ListedInput> LookAtListedInputs(const TaskFileList& files);

struct RunOrder {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // For each entry, the entry of its group just before it (kNone for the first or a lone one):
    // the entry may start once that one is finished.
    std::vector<std::size_t> after;
    // For each entry, the last entry of its group (itself for a lone entry).
    std::vector<std::size_t> groupLast;
};

// Groups the entries of `files`. `sharedInput`, when not empty, is read by every entry (the
// file to insert). Paths are compared by the real path of their folder, so that two spellings
// of one file are one file; a name that is a symbolic link is followed.
RunOrder PlanRunOrder(const TaskFileList& files, EntryOutput output, const std::string& sharedInput = {});
// The same with the inputs already looked at (LookAtListedInputs).
RunOrder PlanRunOrder(const TaskFileList& files, const std::vector<ListedInput>& inputs, EntryOutput output,
                      const std::string& sharedInput = {});

// The entries that shard `index` of `count` runs, in list order. The shards cut the list into
// `count` contiguous slices as equal as can be (the first slices one entry longer); a group
// whose entries fall into several slices is run whole by the shard of its last entry, so that
// its entries still run in list order and no two shards write one file.
std::vector<std::size_t> ShardEntries(const RunOrder& order, int index, int count);

// The first entry of slice `index` of `count` over `size` entries (index == count gives `size`).
std::size_t ShardSliceBegin(std::size_t size, int index, int count);

} // namespace qm
