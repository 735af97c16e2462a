// SPDX-License-Identifier: MIT
// A run's preview: the sink that a run writes into instead of files (RunOptions::sink), which
// tells per listed input what the run would write. A modified copy is compared with its input
// line by line as it streams past (the n-th line written against the n-th line read), parts are
// counted, and the merge is followed file by file. Nothing is held but the first changed lines.
#pragma once

#include "engine/outputsink.h"
#include "taskdef/tasksettings.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct PreviewChange {
    std::int64_t row = 0;              // the line's number, from 1
    std::optional<std::string> before; // none: the copy has a line here that the input has not
    std::optional<std::string> after;  // none: the input's line has no counterpart in the copy
};

struct PreviewPart {
    std::string path;
    std::int64_t lines = 0;
    std::uint64_t bytes = 0;
};

struct FilePreview {
    std::string input;
    // The modified copy, when one would be written.
    std::string copyPath;
    std::int64_t inputLines = 0;
    std::int64_t copyLines = 0;
    std::int64_t changedLines = 0;       // lines that differ, as PreviewChange pairs them
    std::vector<PreviewChange> changes;  // the first kShownChanges of them
    const TextEncoding* encoding = nullptr; // what the lines of `changes` are in (UTF-8 for UTF-16)
    // Parts, when the file would be divided: in the order they would be finished.
    std::string partFolder;
    bool partFolderCreated = false; // the folder does not exist yet and would be made
    std::vector<PreviewPart> parts;

    bool written() const { return !copyPath.empty() || !parts.empty(); }
};

struct MergePiece {
    std::string input;
    std::uint64_t offset = 0; // where its bytes begin in the merge file
    std::int64_t lines = 0;
    std::uint64_t bytes = 0;
};

struct MergePreview {
    std::string path;            // empty: no merge file would be written
    std::vector<MergePiece> pieces; // in merge order
    std::int64_t lines = 0;
    std::uint64_t bytes = 0;
};

class RunPreview final : public OutputSink {
public:
    static constexpr std::size_t kShownChanges = 200;

    // The inputs are read as the run reads them: by `lineEnds`, in `encoding` unless a
    // byte-order mark says otherwise.
    RunPreview(const TaskFileList& files, const std::string& dataFolder, LineEnds lineEnds,
               const TextEncoding& encoding);
    ~RunPreview() override;

    std::unique_ptr<Output> create(const std::string& path) override;
    void folder(const std::string& path) override;

    // After the run. One entry per distinct listed path, in list order; a path listed twice
    // shows what its last processing would leave.
    const std::vector<FilePreview>& files() const { return m_files; }
    const MergePreview& merge() const { return m_merge; }
    // Results that belong to no listed input (none are expected).
    const std::vector<PreviewPart>& others() const { return m_others; }

private:
    class CopyOutput;
    class CountOutput;
    class MergeOutput;
    friend class CopyOutput;
    friend class CountOutput;
    friend class MergeOutput;

    FilePreview* fileOf(const std::string& input);

    std::mutex m_mutex;
    const std::string m_mergePath;
    const LineEnds m_lineEnds;
    const TextEncoding& m_encoding;
    std::vector<FilePreview> m_files;
    std::map<std::string, std::size_t> m_byInput;
    std::map<std::string, std::size_t> m_byPartFolder;
    std::vector<std::string> m_newFolders;
    MergePreview m_merge;
    std::vector<PreviewPart> m_others;
};

} // namespace qm
