// SPDX-License-Identifier: MIT
#include "cli/previewreport.h"

#include "engine/report.h"

#include <cinttypes>
#include <map>
#include <string>

namespace qm {

namespace {

// A side that is absent prints no line, so a change holding only `after` shows as a single "+"
// line, and one holding both shows "-" then "+" under the same row number.
void printChanges(const FilePreview& file, std::FILE* out)
{
    for (const PreviewChange& change : file.changes) {
        if (change.before)
            std::fprintf(out, "  %" PRId64 " - %s\n", change.row, change.before->c_str());
        if (change.after)
            std::fprintf(out, "  %" PRId64 " + %s\n", change.row, change.after->c_str());
    }
    // `changes` may hold fewer entries than `changedLines` counts: with 12 changed lines and 5
    // entries, the last line reports 7 more. The size is cast to a signed type first, so that the
    // difference cannot wrap around as an unsigned number.
    const std::int64_t more = file.changedLines - static_cast<std::int64_t>(file.changes.size());
    if (more > 0)
        std::fprintf(out, "  ... and %" PRId64 " more changed line%s\n", more, more == 1 ? "" : "s");
}

// Searches the pieces in merge order and stops at the first whose input matches. `position` is set
// only on a match, counting from 1; on a null result it keeps the caller's value. The returned
// pointer refers into `merge.pieces` and lasts only as long as that vector is left alone.
const MergePiece* pieceOf(const MergePreview& merge, const std::string& input, std::size_t& position)
{
    for (std::size_t i = 0; i < merge.pieces.size(); ++i)
        if (merge.pieces[i].input == input) {
            position = i + 1;
            return &merge.pieces[i];
        }
    return nullptr;
}

// Only an absent text becomes null here. A line that is present but empty still goes through
// ReportJsonString, so a changed empty line stays distinct from no line.
std::string jsonText(const std::optional<std::string>& text)
{
    return text ? ReportJsonString(*text) : std::string("null");
}

// For paths, unlike the overload above, the empty string itself means "does not apply" and becomes
// null.
std::string jsonText(const std::string& text)
{
    return text.empty() ? std::string("null") : ReportJsonString(text);
}

// Builds a fragment, not a whole object: it starts with a comma and closes only the "preview"
// object, so it has to be placed after existing members of the file's report object.
std::string previewJson(const FilePreview& file, const MergePreview& merge)
{
    const bool copy = !file.copyPath.empty();
    std::string out = ",\"dryRun\":true,\"preview\":{\"wouldWrite\":";
    std::size_t position = 0;
    // An empty merge path means no merge file would be written, so the pieces are not searched and
    // "merge" ends up null.
    const MergePiece* piece = merge.path.empty() ? nullptr : pieceOf(merge, file.input, position);
    // Being a piece of the merge counts as being written, even if the file has no output of its
    // own.
    out += file.written() || piece ? "true" : "false";
    out += ",\"copy\":" + jsonText(file.copyPath);
    // Without a copy the counts are written as null, so a 0 in the report is a real count for a
    // copy.
    const auto count = [&](const char* name, std::int64_t value) {
        out += ",\"";
        out += name;
        out += "\":" + (copy ? std::to_string(value) : std::string("null"));
    };
    count("inputLines", file.inputLines);
    count("copyLines", file.copyLines);
    count("changedLines", file.changedLines);
    out += ",\"changes\":[";
    for (std::size_t i = 0; i < file.changes.size(); ++i) {
        const PreviewChange& change = file.changes[i];
        out += i == 0 ? "{\"row\":" : ",{\"row\":";
        out += std::to_string(change.row) + ",\"before\":" + jsonText(change.before)
            + ",\"after\":" + jsonText(change.after) + "}";
    }
    out += "]";
    count("moreChanges", file.changedLines - static_cast<std::int64_t>(file.changes.size()));
    out += ",\"partFolder\":" + jsonText(file.partFolder);
    out += ",\"newFolder\":";
    out += file.partFolderCreated ? "true" : "false";
    out += ",\"partFiles\":[";
    for (std::size_t i = 0; i < file.parts.size(); ++i) {
        const PreviewPart& part = file.parts[i];
        out += i == 0 ? "{\"path\":" : ",{\"path\":";
        out += ReportJsonString(part.path) + ",\"lines\":" + std::to_string(part.lines)
            + ",\"bytes\":" + std::to_string(part.bytes) + "}";
    }
    out += "],\"merge\":";
    if (piece)
        out += "{\"position\":" + std::to_string(position) + ",\"lines\":" + std::to_string(piece->lines)
            + ",\"bytes\":" + std::to_string(piece->bytes) + "}";
    else
        out += "null";
    return out + "}";
}

} // namespace

// The order of the lines follows `reports`, not the preview; the preview is only looked up by
// input path.
std::string PreviewReportLines(const std::vector<FileReport>& reports, const RunPreview& preview)
{
    // Holds pointers rather than copies, so the previews must stay in place until the reports are
    // done. If an input occurs twice, `emplace` keeps the first.
    std::map<std::string, const FilePreview*> byInput;
    for (const FilePreview& file : preview.files())
        byInput.emplace(file.input, &file);
    const MergePreview& merge = preview.merge();
    std::string lines;
    for (const FileReport& report : reports) {
        // A report with no matching preview still gets its line, with an empty fragment in place
        // of the preview.
        const auto found = byInput.find(report.input);
        lines += FileReportJson(report, found == byInput.end() ? std::string() : previewJson(*found->second, merge))
            + "\n";
    }
    if (!merge.path.empty()) {
        lines += "{\"merge\":{\"path\":" + ReportJsonString(merge.path) + ",\"files\":[";
        for (std::size_t i = 0; i < merge.pieces.size(); ++i) {
            const MergePiece& piece = merge.pieces[i];
            lines += i == 0 ? "{\"input\":" : ",{\"input\":";
            lines += ReportJsonString(piece.input) + ",\"lines\":" + std::to_string(piece.lines)
                + ",\"bytes\":" + std::to_string(piece.bytes) + "}";
        }
        lines += "],\"lines\":" + std::to_string(merge.lines) + ",\"bytes\":" + std::to_string(merge.bytes)
            + "}}\n";
    }
    return lines;
}

// Each input gets one outcome, tested in the order copy, parts, merge, nothing. An input with a
// copy that is also a merge piece therefore shows only the copy here, while the JSON report gives
// both.
void PrintPreview(const RunPreview& preview, std::FILE* out)
{
    const MergePreview& merge = preview.merge();
    for (const FilePreview& file : preview.files()) {
        const char* input = file.input.c_str();
        std::size_t position = 0;
        if (!file.copyPath.empty()) {
            std::fprintf(out, "%s: would write %s: %" PRId64 " of %" PRId64 " lines changed (%" PRId64 " lines)\n",
                         input, file.copyPath.c_str(), file.changedLines, file.inputLines, file.copyLines);
            printChanges(file, out);
        } else if (!file.parts.empty()) {
            std::fprintf(out, "%s: would divide into %s%s: %zu part%s\n", input, file.partFolder.c_str(),
                         file.partFolderCreated ? " (a new folder)" : "", file.parts.size(),
                         file.parts.size() == 1 ? "" : "s");
            for (const PreviewPart& part : file.parts)
                std::fprintf(out, "  %s: %" PRId64 " lines, %" PRIu64 " bytes\n", part.path.c_str(), part.lines,
                             part.bytes);
        } else if (const MergePiece* piece = merge.path.empty() ? nullptr : pieceOf(merge, file.input, position)) {
            // `position` was filled in by pieceOf in the condition just above.
            std::fprintf(out, "%s: would be merged as file %zu: %" PRId64 " lines, %" PRIu64 " bytes\n", input,
                         position, piece->lines, piece->bytes);
        } else {
            std::fprintf(out, "%s: nothing would be written\n", input);
        }
    }
    if (!merge.path.empty())
        std::fprintf(out, "merge: would write %s: %zu file%s, %" PRId64 " lines, %" PRIu64 " bytes\n",
                     merge.path.c_str(), merge.pieces.size(), merge.pieces.size() == 1 ? "" : "s", merge.lines,
                     merge.bytes);
    for (const PreviewPart& other : preview.others())
        std::fprintf(out, "%s: would be written: %" PRId64 " lines, %" PRIu64 " bytes\n", other.path.c_str(),
                     other.lines, other.bytes);
}

} // namespace qm
