// The ring of the four most recent task documents, as plain values: the settings store holds
// "FirstFile" and the slots "File0".."File3"; the window reads them into a RecentRing, changes
// it with these functions and writes it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct RecentRing {
    int FirstFile = 0;                  // slot of the most recent document, 0..3
    std::array<std::string, 4> files;   // an empty text is an empty slot

    bool operator==(const RecentRing&) const = default;
};

// The value of "FirstFile" as stored: digits 0..3; anything else counts as 0, so that a
// hand-edited store never makes the ring write outside its four slots.
int ParseFirstFile(const std::string& text);

// The listed documents, most recent first: from slot FirstFile on, around the ring, up to the
// first empty slot or four entries.
std::vector<std::string> RecentEntries(const RecentRing& ring);

// The menu caption of the entry at `position` (0..3): "&" position+1 " " path, the position
// being the entry's access key. An "&" in the path is doubled so that it shows as itself.
std::string RecentCaption(int position, const std::string& path);

// Makes `path` the most recent document; with four listed the oldest is overwritten. A path
// that is empty or only blanks changes nothing.
void AddRecentFile(RecentRing& ring, const std::string& path);

// The position 0..3 of the listed entry whose path equals `path` exactly, or 5 for none.
std::int16_t FindRecentFile(const RecentRing& ring, const std::string& path);

// Moves the entry at position `findex` (0..3) to the top; the entries above it move down one,
// those below keep their places.
void UpdateRecentFiles(RecentRing& ring, int findex);

// What opening or saving under a new name does: move a listed path to the top, else add it.
void RecordRecentFile(RecentRing& ring, const std::string& path);

} // namespace qm
