// The runner's "--list DOCUMENT.tsk": a task document printed one node per line.
#pragma once

#include <iosfwd>
#include <string>

namespace qm {

// Prints every node of the document in document order: two spaces per level of depth, the
// node's text, and, for a node with a link, a tab and the link's full path as read. Returns the
// exit status: 0 when the whole document was read, 1 when reading stopped at a malformed record
// (the nodes before it are still printed, the problem goes to `err`), 2 when the file cannot be
// read at all.
int ListDocument(const std::string& path, std::ostream& out, std::ostream& err);

} // namespace qm
