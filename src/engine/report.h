// A run's report as text and as JSON lines: what each listed file gave, in the words the window
// and the runner both show.
#pragma once

#include "engine/run.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

// How a path appears in a report line: Quoted by default; the window makes it a link.
using ReportPath = std::function<std::string(const std::string& path)>;

// One line for one file: what it wrote (the copy with its size and its changed lines or
// replacements, the parts and their folder, the lines it added to the merge), or why it wrote
// nothing. Its problems are not in it; they are reported each on its own.
std::string FileReportLine(const FileReport& report, const ReportPath& path = {});

// "stopped by the user after N of M files".
std::string StoppedLine(int finished, int files);

// A result completed after the last file (the merge file of a list longer or shorter than the
// task's file count).
std::string FinalOutputLine(const OutputFile& output, const ReportPath& path = {});

// A size for people: "512 bytes", "12.3 kB", "4.0 MB".
std::string SizeText(std::uint64_t bytes);

// One JSON object on one line for one file: {"input":…,"outputs":[{"path":…,"bytes":…}],
// "changedLines":…,"replacements":…,"parts":…,"mergedLines":…,"problems":[…],"stopped":…}; a
// count that does not apply is null. Texts that are not valid UTF-8 have each such byte written
// as U+FFFD, so that the line stays valid JSON.
// `members`, when given, are more members written before the closing brace (",\"name\":…").
std::string FileReportJson(const FileReport& report, std::string_view members = {});

// The text as a JSON string of the report, quotes included, invalid UTF-8 as U+FFFD.
std::string ReportJsonString(std::string_view text);

} // namespace qm
