/*
 * Keeps four paths in a ring where FirstFile marks the newest and older ones follow at rising
 * slots, wrapping from 3 to 0. Adding steps FirstFile back and writes there, so no other path
 * moves. RecordRecentFile first asks FindRecentFile, whose 5 means not listed, and then either
 * moves the entry up or adds the path.
 */
#include "viewer/recentfiles.h"

namespace qm {

int ParseFirstFile(const std::string& text)
{
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return 0;
    // Exactly one digit must remain: " 2 " gives 2, while "12" and "4" give 0.
    const std::string t = text.substr(b, e - b + 1);
    if (t.size() == 1 && t[0] >= '0' && t[0] <= '3')
        return t[0] - '0';
    return 0;
}

std::vector<std::string> RecentEntries(const RecentRing& ring)
{
    std::vector<std::string> entries;
    int slot = (ring.FirstFile >= 0 && ring.FirstFile <= 3) ? ring.FirstFile : 0;
    for (int position = 0; position < 4; ++position) {
        const std::string& path = ring.files[static_cast<std::size_t>(slot)];
        if (path.empty())
            break;
        entries.push_back(path);
        slot = slot == 3 ? 0 : slot + 1;
    }
    return entries;
}

std::string RecentCaption(int position, const std::string& path)
{
    std::string caption = "&" + std::to_string(position + 1) + " ";
    for (char c : path) {
        if (c == '&')
            caption += '&';
        caption += c;
    }
    return caption;
}

void AddRecentFile(RecentRing& ring, const std::string& path)
{
    if (path.find_first_not_of(' ') == std::string::npos)
        return;
    // From FirstFile 0 the new path goes to slot 3, the oldest entry of a full ring, and slot 0
    // becomes second.
    const int next = ring.FirstFile - 1 < 0 ? 3 : ring.FirstFile - 1;
    ring.FirstFile = next;
    ring.files[static_cast<std::size_t>(next)] = path;
}

std::int16_t FindRecentFile(const RecentRing& ring, const std::string& path)
{
    const std::vector<std::string> entries = RecentEntries(ring);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == path)
            return static_cast<std::int16_t>(i);
    return 5;
}

void UpdateRecentFiles(RecentRing& ring, int findex)
{
    if (findex <= 0 || findex > 3)
        return;
    // Position 3 lies just before FirstFile in the ring, so stepping back puts it on top without
    // moving a path.
    if (findex == 3) {
        ring.FirstFile = ring.FirstFile == 0 ? 3 : ring.FirstFile - 1;
        return;
    }
    const int first = ring.FirstFile;
    const int s = (first + findex) % 4;
    const std::string chosen = ring.files[static_cast<std::size_t>(s)];
    // Walks back from the chosen slot to the first, pulling each newer path one slot on. With
    // FirstFile 3 and findex 2, slot 0 moves to 1, slot 3 to 0, and the chosen path goes into 3.
    int j = s;
    for (;;) {
        const int p = j == 0 ? 3 : j - 1;
        if (ring.files[static_cast<std::size_t>(p)].empty() || j == first)
            break;
        ring.files[static_cast<std::size_t>(j)] = ring.files[static_cast<std::size_t>(p)];
        j = p;
    }
    ring.files[static_cast<std::size_t>(first)] = chosen;
}

void RecordRecentFile(RecentRing& ring, const std::string& path)
{
    const std::int16_t i = FindRecentFile(ring, path);
    if (i < 5)
        UpdateRecentFiles(ring, i);
    else
        AddRecentFile(ring, path);
}

} // namespace qm
