// The file work of Edit Task and Run Task in the task folder below the data folder: the task's
// file list written from its direct children, and its settings file, which Edit Task creates
// empty for a task never edited and otherwise leaves as it is.
#pragma once

#include "taskdef/tasksettings.h"
#include "workspace/tasktree.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::string_view kNoFilesSelected = "You didn't select files";
inline constexpr std::string_view kNoFilesSelectedTitle = "Quillmere";

struct EditTaskFiles {
    bool ok = false;
    // When not ok: the message to show. "You didn't select files" (title "Quillmere") for a task
    // without children; otherwise why the folder or a file could not be written.
    std::string message;
    bool noFiles = false;
    // When ok: the settings path without extension, for the editor (it appends ".ttp").
    std::string settingsStem;
    // When ok and the task's settings file is complete: what it holds, read as the run reads it.
    std::optional<TaskSettings> saved;
};

// The file list of a task: LinkPath of each direct child, in order.
TaskFileList TaskFilesOf(const TaskNode& task);

// Creates the task folder when missing and writes "<stem>.edt" with the task's files. A settings
// file "<stem>.ttp" is created empty when there is none; one that exists is never touched, and
// when it is complete its settings come back in `saved`. The stem comes from the task's text
// made safe as one file name, so no task text writes outside the task folder. Nothing is written
// for a task without children.
EditTaskFiles PrepareEditTask(const TaskNode& task, const std::string& dataFolder);

// Run Task's part: the file list written again from the task's file nodes as they are now, so
// the run takes every file the task shows. False with `error` set when it cannot be written.
bool WriteTaskFileListOf(const TaskNode& task, const std::string& dataFolder, std::string& error);

// True when the task's settings file holds complete settings (what Run Task needs).
bool HasCompleteSettings(const TaskNode& task, const std::string& dataFolder);

} // namespace qm
