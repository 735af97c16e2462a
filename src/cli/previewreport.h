// SPDX-License-Identifier: MIT
// `quillmere-run --dry-run`: what a run would write, file by file, in plain lines.
#pragma once

#include "engine/preview.h"
#include "engine/run.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qm {

// Prints the preview: per listed input whether it would be written, how many lines would
// change and the first changed lines before and after, the parts a divide would make with
// their line counts, and the order and sizes of a merge.
void PrintPreview(const RunPreview& preview, std::FILE* out);

// The dry run's report as JSON lines: per finished file the run's report line with
// "dryRun":true and "preview":{"wouldWrite":…,"copy":…,"inputLines":…,"copyLines":…,
// "changedLines":…,"changes":[{"row":…,"before":…,"after":…}],"moreChanges":…,
// "partFolder":…,"newFolder":…,"partFiles":[{"path":…,"lines":…,"bytes":…}],
// "merge":{"position":…,"lines":…,"bytes":…}} (null for what does not apply), and a last line
// {"merge":{"path":…,"files":[{"input":…,"lines":…,"bytes":…}],"lines":…,"bytes":…}} when a merge
// file would be written.
std::string PreviewReportLines(const std::vector<FileReport>& reports, const RunPreview& preview);

} // namespace qm
