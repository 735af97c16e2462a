// What one run decides once from the task's settings and shares with every file and every part of
// it: the branch and the operation the settings select, the row and column ranges read once,
// the report of problems and the test whether a destination is one of the run's inputs. Each
// operation is a FileOperation, made once per run and handed the listed files one by one.
#pragma once

#include "engine/columns.h"
#include "engine/ranges.h"
#include "engine/run.h"
#include "taskdef/tasksettings.h"

#include <set>
#include <string>
#include <sys/types.h>
#include <utility>

namespace qm {

// rangeMode "1" (with takeRangesOut "0" or "1"), rangeMode "2" with takeRangesOut "0" or "1";
// None for any other pair: nothing is written.
enum class Branch { WholeFile, InPlace, TakeOut, None };

enum class Operation {
    None, // no operation for this branch, page and choice: nothing is written
    Calculate,
    Replace,
    InsertDate,
    InsertString,
    InsertFile,
    Filter,
    DivideByRow,
    DivideByColumn,
    DivideByRangeRow,
    DivideByRangeColumn,
    Merge,
};

Branch ChooseBranch(const TaskSettings& settings);
// The operation of pageCode and, for pages "5" and "6", insertFilterCode or divideMergeCode.
Operation ChooseOperation(Branch branch, const TaskSettings& settings);

class RunContext {
public:
    RunContext(const TaskSettings& settings, const TaskFileList& files, const RunOptions& options,
               const RunCallbacks& callbacks);

    const TaskSettings& settings;
    const Branch branch;
    const Operation operation;
    const RangeList rows;          // rowRanges
    const ColumnSelection columns; // columnRanges: every treatment of the run selects with it
    const bool unixLines;

    // Reports one problem of one file and counts it.
    void problem(const std::string& message);
    int problems() const { return m_problems; }

    // Whether `path` names one of the listed inputs (the same file, by device and inode), so that
    // nothing the run writes can land on an input.
    bool isInput(const std::string& path);

private:
    const TaskFileList& m_files;
    const RunCallbacks& m_callbacks;
    int m_problems = 0;
    std::set<std::pair<dev_t, ino_t>> m_inputs;
    bool m_inputsKnown = false;
};

// One operation applied to the listed files, one after another.
class FileOperation {
public:
    virtual ~FileOperation() = default;
    // Processes one listed file; its problems go to the run's report.
    virtual void process(const std::string& path) = 0;
    // process() ran out of memory (a line longer than memory can hold): reports it, drops the
    // file's unfinished output and gives back what it can.
    virtual void outOfMemory(const std::string& path) = 0;
    // After the last listed file.
    virtual void finish() {}
};

// "<path> not processed: there is not enough memory to hold one of its lines".
std::string OutOfMemoryMessage(const std::string& path);

} // namespace qm
