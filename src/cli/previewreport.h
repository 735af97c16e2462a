// SPDX-License-Identifier: MIT
// `quillmere-run --dry-run`: what a run would write, file by file, in plain lines.
#pragma once

#include "engine/preview.h"

#include <cstdio>

namespace qm {

// Prints the preview: per listed input whether it would be written, how many lines would
// change and the first changed lines before and after, the parts a divide would make with
// their line counts, and the order and sizes of a merge.
void PrintPreview(const RunPreview& preview, std::FILE* out);

} // namespace qm
