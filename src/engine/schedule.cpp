/*
 * Decides which listed files may be processed side by side and which a shard of the run takes.
 * Paths are first reduced to keys, so that different spellings of one file compare equal, with the
 * disk work spread over threads in slices. Entries whose keys clash, where at least one of them
 * writes, are joined into groups. Each group then becomes a chain in list order: an entry waits
 * for the one before it, and all know the chain's last entry. Sharding needs only that last entry,
 * so the order has to be planned before the shards are cut.
 */
#include "engine/schedule.h"

#include "engine/divide.h"
#include "engine/slices.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// The real path of `path`, or "" when it cannot be had (it does not exist).
std::string realPath(const std::string& path)
{
    // With a null buffer realpath(3) allocates the result itself, so it is copied and released
    // with free().
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string out = real;
    std::free(real);
    return out;
}

// The fallback for a path that is not on disk: made absolute against the current folder and tidied
// as text alone, links not looked at. In /w, "a//b/../c/" gives "/w/a/c"; the trailing slash goes
// so that both spellings match, but "/" stays.
std::string lexical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    std::string out = (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Disjoint sets over entry indexes. A parent is never larger than its child, so the root of a set
// is its smallest entry.
class Groups {
public:
    explicit Groups(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), std::size_t{0}); }
    std::size_t find(std::size_t i)
    {
        // Each step also points `i` at its grandparent, which shortens the path for later calls.
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> m_parent;
};

struct Use {
    std::size_t entry;
    bool writes; // the part folder: everything below it is touched too
};

// Entries whose files coincide, where no entry writes a folder: a key touches only its own
// file, so the keys are hashed, each with its first entry and whether some entry writes it.
void joinFileUses(const std::vector<ListedInput>& inputs, const std::vector<std::string>& outputKeys,
                  const std::string& shared, Groups& groups)
{
    struct KeyUse {
        std::size_t first;
        bool written;
    };
    // The views point into `inputs`, `outputKeys` and `shared`, which must stay unchanged while
    // the map is in use.
    std::unordered_map<std::string_view, KeyUse> uses;
    uses.reserve(inputs.size() * 2 + 1);
    const auto note = [&](std::string_view key, std::size_t entry, bool writes) {
        // An existing key keeps its first entry; only the written flag can still change, from
        // false to true.
        KeyUse& use = uses.try_emplace(key, KeyUse{entry, writes}).first->second;
        use.written = use.written || writes;
    };
    const auto join = [&](std::string_view key, std::size_t entry) {
        const KeyUse& use = uses.find(key)->second;
        if (use.written)
            groups.join(use.first, entry);
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        note(inputs[i].key, i, false);
        if (!shared.empty())
            note(shared, i, false);
        if (!outputKeys[i].empty())
            note(outputKeys[i], i, true);
    }
    // A second pass, because a key's flag is final only once every entry is noted. If the last of
    // three entries writes the shared file, the middle one would be missed in a single pass.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        join(inputs[i].key, i);
        if (!shared.empty())
            join(shared, i);
        if (!outputKeys[i].empty())
            join(outputKeys[i], i);
    }
}

// The order of the grouped entries: each after the one of its group before it.
void orderGroups(Groups& groups, RunOrder& order)
{
    const std::size_t n = order.after.size();
    std::vector<std::size_t> lastSeen(n, RunOrder::kNone);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = groups.find(i);
        order.after[i] = lastSeen[root];
        lastSeen[root] = i;
    }
    // Only now does `lastSeen` hold the last entry of each group. With groups {0, 2, 3} and {1},
    // `after` is none, none, 0, 2 and `groupLast` is 3, 1, 3, 3.
    for (std::size_t i = 0; i < n; ++i)
        order.groupLast[i] = lastSeen[groups.find(i)];
}

} // namespace

std::string PathKeys::key(const std::string& path, bool follow, int depth, struct stat* seen)
{
    // Cleared first, so that a return before the lstat below, or a failed one, leaves 0 for the
    // caller to test.
    if (seen)
        seen->st_mode = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Such a name cannot simply be appended to the folder's real path: "x/.." means another
    // folder, and a trailing slash leaves no name at all.
    if (name.empty() || name == "." || name == "..") {
        const std::string real = realPath(path);
        return real.empty() ? lexical(path) : real;
    }
    if (follow) {
        struct stat st {};
        const bool found = ::lstat(path.c_str(), &st) == 0;
        if (found && seen)
            *seen = st;
        if (found && S_ISLNK(st.st_mode)) {
            const std::string real = realPath(path);
            if (!real.empty())
                return real;
            // A link to a file not made yet (perhaps by an earlier entry): its target's key.
            char target[4096];
            // readlink(2) adds no terminator and cuts a long target silently, so a length that
            // fills the buffer is refused. The depth limit ends links that point at each other;
            // past it the link is keyed by its own folder and name.
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            if (length > 0 && static_cast<std::size_t>(length) < sizeof target && depth < 8) {
                std::string to(target, static_cast<std::size_t>(length));
                // A relative target counts from the folder the link is in, not from the current
                // one.
                if (to.front() != '/')
                    to = folder + "/" + to;
                // `seen` is not passed on, so it still describes the link, which tells the caller
                // that the target needs its own stat.
                return key(to, true, depth + 1);
            }
        }
    }
    const std::string& base = folderKey(folder);
    return base == "/" ? "/" + name : base + "/" + name;
}

// Missing folders are remembered too, under their lexical form. The returned reference stays valid
// as the map grows, since an unordered_map does not move its elements.
const std::string& PathKeys::folderKey(const std::string& folder)
{
    auto it = m_folders.find(folder);
    if (it == m_folders.end()) {
        std::string real = realPath(folder);
        it = m_folders.emplace(folder, real.empty() ? lexical(folder) : std::move(real)).first;
    }
    return it->second;
}

std::vector<ListedInput> LookAtListedInputs(const TaskFileList& files)
{
    std::vector<ListedInput> inputs(files.size());
    // Each slice has its own PathKeys and fills only its own elements of `inputs`, so no lock is
    // needed. Below 128 files there is one slice, on the calling thread.
    ForEachSlice(files.size(), 64, [&](std::size_t begin, std::size_t end) {
        PathKeys keys;
        for (std::size_t i = begin; i < end; ++i) {
            ListedInput& input = inputs[i];
            struct stat st {};
            input.key = keys.key(files[i], true, 0, &st);
            // The key's look serves for the file itself unless it is a link (or was not made).
            if ((st.st_mode == 0 || S_ISLNK(st.st_mode)) && ::stat(files[i].c_str(), &st) != 0)
                continue;
            // For a link, `st` was refilled by stat(2) by now, so the identity is that of the
            // target.
            input.exists = true;
            input.regular = S_ISREG(st.st_mode);
            input.device = st.st_dev;
            input.inode = st.st_ino;
        }
    });
    return inputs;
}

RunOrder PlanRunOrder(const TaskFileList& files, EntryOutput output, const std::string& sharedInput)
{
    // The empty list is never indexed: the overload returns early on this same condition.
    if (output == EntryOutput::None || files.size() < 2)
        return PlanRunOrder(files, {}, output, sharedInput);
    return PlanRunOrder(files, LookAtListedInputs(files), output, sharedInput);
}

// Beyond the early return, `inputs` must hold one element per file, in the same order.
RunOrder PlanRunOrder(const TaskFileList& files, const std::vector<ListedInput>& inputs, EntryOutput output,
                      const std::string& sharedInput)
{
    const std::size_t n = files.size();
    RunOrder order;
    // Every entry starts as a group of its own, which is already the full answer when nothing can
    // collide.
    order.after.assign(n, RunOrder::kNone);
    order.groupLast.resize(n);
    std::iota(order.groupLast.begin(), order.groupLast.end(), std::size_t{0});
    if (output == EntryOutput::None || n < 2)
        return order; // nothing is written per entry, so nothing collides

    // What each entry writes: a copy's name needs only its folder's real path, known after the
    // first; a part folder is looked at on disk, on every core.
    std::vector<std::string> outputKeys(n);
    // A least slice of `n` yields a single slice, so all copies share one folder cache.
    ForEachSlice(n, output == EntryOutput::ModifiedCopy ? n : 64, [&](std::size_t begin, std::size_t end) {
        PathKeys keys;
        for (std::size_t i = begin; i < end; ++i) {
            const std::string& input = files[i];
            if (output == EntryOutput::ModifiedCopy) {
                // The copy replaces a link at its place instead of writing through it.
                outputKeys[i] = keys.key(input + ".modify", false);
            } else if (const std::string folder = PartFolderOf(input); !folder.empty()) {
                outputKeys[i] = keys.key(folder, true);
            }
        }
    });
    PathKeys keys;
    const std::string shared = sharedInput.empty() ? std::string() : keys.key(sharedInput, true);
    Groups groups(n);
    if (output != EntryOutput::PartFolder) {
        joinFileUses(inputs, outputKeys, shared, groups);
        orderGroups(groups, order);
        return order;
    }
    // Sorted, unlike the hashed map for copies, because a written folder also has to find the keys
    // below it.
    std::map<std::string, std::vector<Use>> uses;
    for (std::size_t i = 0; i < n; ++i) {
        uses[inputs[i].key].push_back({i, false});
        if (!shared.empty())
            uses[shared].push_back({i, false});
        if (!outputKeys[i].empty())
            uses[std::move(outputKeys[i])].push_back({i, true});
    }
    for (auto it = uses.begin(); it != uses.end(); ++it) {
        const std::vector<Use>& list = it->second;
        bool written = false;
        for (const Use& use : list)
            written = written || use.writes;
        if (!written)
            continue;
        // Readers are joined along with the writer, as each of them must keep its place before or
        // after the write.
        for (const Use& use : list)
            groups.join(list.front().entry, use.entry);
        // Paths below a written folder: they sort right after it, behind its "/".
        const std::string below = it->first + "/";
        // The search starts at the "/" because other names can come between: "/d/a-1" sorts after
        // "/d/a" but before "/d/a/x". The prefix test ends the walk at the first key outside the
        // folder.
        for (auto inner = uses.lower_bound(below);
             inner != uses.end() && inner->first.compare(0, below.size(), below) == 0; ++inner)
            for (const Use& use : inner->second)
                groups.join(list.front().entry, use.entry);
    }
    orderGroups(groups, order);
    return order;
}

std::size_t ShardSliceBegin(std::size_t size, int index, int count)
{
    const auto c = static_cast<std::size_t>(count);
    const auto s = static_cast<std::size_t>(index);
    // The remainder is handed out one entry each to the first slices: 10 entries over 4 begin at
    // 0, 3, 6 and 8, and index 4 gives 10. `count` must not be 0.
    return s * (size / c) + std::min(s, size % c);
}

std::vector<std::size_t> ShardEntries(const RunOrder& order, int index, int count)
{
    const std::size_t n = order.groupLast.size();
    std::vector<std::size_t> entries;
    if (count < 1 || index < 0 || index >= count)
        return entries;
    const std::size_t begin = ShardSliceBegin(n, index, count);
    const std::size_t end = ShardSliceBegin(n, index + 1, count);
    // The whole list is scanned, not just the slice, since a group ending here may have begun
    // earlier. With `groupLast` 3, 1, 3, 3 and two shards, the first runs entry 1 and the second
    // runs 0, 2 and 3.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t last = order.groupLast[i];
        if (last >= begin && last < end)
            entries.push_back(i);
    }
    return entries;
}

} // namespace qm
