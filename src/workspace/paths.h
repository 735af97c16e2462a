// Path helpers that turn file paths into node texts, folders and tree images. Both "/" and "\"
// count as folder separators, so names from documents written on Windows still work.
#pragma once

#include <string>
#include <string_view>

namespace qm {

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The file name without folder and without its last extension. A name without any separator
// gives an empty result ("notes.txt" -> ""), as does a name ending in a separator.
std::string GetMainName(std::string_view name);

// The folder part up to and including the last separator (the separator found is kept); empty
// when the name has none.
std::string GetFilePath(std::string_view name);

// The tree image of a file by its suffix: 1..11 for the known file types, 0 otherwise.
int Imagen(std::string_view name);

// True for a path stored in a task document that is taken as it stands: it begins with "/" or
// holds a colon (a Windows drive or a URL-like name). Every other stored path is relative to the
// document's folder.
bool IsAbsoluteStoredPath(std::string_view stored);

} // namespace qm
