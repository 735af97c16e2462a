// SPDX-License-Identifier: MIT
#include "cli/recordcommands.h"

#include "engine/runrecord.h"

#include <cstdio>

namespace qm {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUnreadable = 2;

// On failure the reason has already gone to standard error, so callers only need to return their
// status.
bool readRecord(const std::string& path, RunRecord& record)
{
    std::string error;
    if (ReadRunRecord(path, record, error))
        return true;
    std::fprintf(stderr, "quillmere-run: %s\n", error.c_str());
    return false;
}

} // namespace

// Having no records at all gives status 0 and no output.
int ListRunsCommand(const std::string& dataFolder, const std::string& task)
{
    int status = kExitDone;
    for (const std::string& path : ListRunRecords(dataFolder, task)) {
        RunRecord record;
        std::string error;
        if (!ReadRunRecord(path, record, error)) {
            std::fprintf(stderr, "quillmere-run: %s\n", error.c_str());
            // An unreadable record does not end the listing; the status stays at 1 even if later
            // records read well.
            status = kExitProblems;
            continue;
        }
        std::printf("%s\n", RunListLine(record, path).c_str());
    }
    return status;
}

int VerifyRunCommand(const std::string& recordPath)
{
    RunRecord record;
    if (!readRecord(recordPath, record))
        return kExitUnreadable;
    // VerifyReport sets this count, and the exit status depends on it rather than on how many
    // lines are printed.
    int changed = 0;
    for (const std::string& line : VerifyReport(record, changed))
        std::printf("%s\n", line.c_str());
    return changed == 0 ? kExitDone : kExitProblems;
}

int RemoveOutputsCommand(const std::string& recordPath)
{
    RunRecord record;
    if (!readRecord(recordPath, record))
        return kExitUnreadable;
    // The removal is over before anything is printed, so the output tells what has happened, not
    // what is about to.
    const RemoveResult result = RemoveRunOutputs(record);
    for (const std::string& line : RemoveReport(result))
        std::printf("%s\n", line.c_str());
    for (const std::string& problem : result.problems)
        std::fprintf(stderr, "quillmere-run: %s\n", problem.c_str());
    // A result that was kept gives status 1 just as a problem does, even when nothing went to
    // standard error.
    return result.kept.empty() && result.problems.empty() ? kExitDone : kExitProblems;
}

} // namespace qm
