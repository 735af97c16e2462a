// The file work of Edit Task: the task's file list written from its direct children and its
// settings file emptied, in the task folder below the data folder, before the editor opens.
#pragma once

#include "taskdef/tasksettings.h"
#include "workspace/tasktree.h"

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
};

// The file list of a task: LinkPath of each direct child, in order.
TaskFileList TaskFilesOf(const TaskNode& task);

// Creates the task folder when missing, writes "<stem>.edt" with the task's files and empties
// "<stem>.ttp". The stem comes from the task's text made safe as one file name, so no task text
// writes outside the task folder. Nothing is written for a task without children.
EditTaskFiles PrepareEditTask(const TaskNode& task, const std::string& dataFolder);

} // namespace qm
