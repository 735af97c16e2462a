// How messages name a path or a text the user gave: in double quotes, on one line.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// `text` in double quotes for a message: "cannot open " + Quoted(path) + ": " + reason. A control
// character in it (a file name may hold a line end) is written as \n, \r, \t or \xHH, so that a
// message stays one line and says which name it means; every other byte stays as it is.
std::string Quoted(std::string_view text);

} // namespace qm
