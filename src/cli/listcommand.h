// `quillmere-run --list DOCUMENT.tsk`: prints a task document's tree.
#pragma once

#include <string>

namespace qm {

// Prints one line per node of the document to standard output and returns the exit status
// (0 done, 1 when reading stopped at a malformed record, 2 when the document cannot be read).
int ListDocumentCommand(const std::string& documentPath);

} // namespace qm
