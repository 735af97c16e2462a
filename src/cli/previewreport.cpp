// SPDX-License-Identifier: MIT
#include "cli/previewreport.h"

#include <cinttypes>
#include <string>

namespace qm {

namespace {

void printChanges(const FilePreview& file, std::FILE* out)
{
    for (const PreviewChange& change : file.changes) {
        if (change.before)
            std::fprintf(out, "  %" PRId64 " - %s\n", change.row, change.before->c_str());
        if (change.after)
            std::fprintf(out, "  %" PRId64 " + %s\n", change.row, change.after->c_str());
    }
    const std::int64_t more = file.changedLines - static_cast<std::int64_t>(file.changes.size());
    if (more > 0)
        std::fprintf(out, "  ... and %" PRId64 " more changed line%s\n", more, more == 1 ? "" : "s");
}

const MergePiece* pieceOf(const MergePreview& merge, const std::string& input, std::size_t& position)
{
    for (std::size_t i = 0; i < merge.pieces.size(); ++i)
        if (merge.pieces[i].input == input) {
            position = i + 1;
            return &merge.pieces[i];
        }
    return nullptr;
}

} // namespace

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
