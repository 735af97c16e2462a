// The settings record of one task, its ".ttp" settings file and its ".edt" file list.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What one task does: 31 text fields, stored one per line in this order.
struct TaskSettings {
    std::string rangeMode = "1";          // "1" whole file, "2" select by row and column
    std::string rowRanges;                // row RangeSpec; empty = all rows
    std::string columnRanges;             // column RangeSpec; empty = all columns
    std::string takeRangesOut = "0";      // "1" take the operating ranges out
    std::string pageCode;                 // "3" Calculate, "4" Find and Replace, "5" Insert Or Filter, "6" Divide Or Merge
    std::string decimalPlaces = "0";
    std::string alignment = "Left";
    std::string nonNumericAlert = "No";
    std::string crossBorderAlert = "No";
    std::string calcSteps;
    std::string find1, replace1, find2, replace2, find3, replace3, find4, replace4;
    std::string insertFilterCode = "0";   // "1".."6"
    std::string dateTimeText;
    std::string insertString;
    std::string insertFilePath;
    std::string filterReplacement;
    std::string filterPattern;
    std::string spareText;
    std::string divideMergeCode = "0";    // "1".."5"
    std::string rowsPerFile;
    std::string columnsPerFile;
    std::string fileNameTemplate = "divided file(*).txt";
    std::string numberFrom = "00001";
    std::string numberTo = "99999";
    // The added line 32: the encoding the task's files are read in ("Windows-1252", "GBK", ...).
    // Empty, as a file of 31 lines gives, means UTF-8.
    std::string encoding;

    static constexpr int kFieldCount = 31;

    // The 31 fields in file order (line 1 first); `encoding` follows them.
    std::array<std::string*, kFieldCount> fields();
    std::array<const std::string*, kFieldCount> fields() const;

    bool operator==(const TaskSettings&) const = default;
};

// The ".ttp" text of the record: 31 lines, each followed by CR LF, and a 32nd with the encoding
// when the task chose one (a task read as UTF-8 keeps the plain 31-line file).
std::string FormatTaskSettings(const TaskSettings& settings);

// Parses a ".ttp" text. Fails, naming `path`, when it holds fewer than 31 lines (an empty file
// included); a 32nd line is the encoding, lines after it are ignored. A UTF-8 byte-order mark
// at the start is not part of the first line.
bool ParseTaskSettings(std::string_view text, TaskSettings& settings, const std::string& path,
                       std::string& error);

bool WriteTaskSettings(const std::string& path, const TaskSettings& settings, std::string& error);
bool ReadTaskSettings(const std::string& path, TaskSettings& settings, std::string& error);

// The ".edt" file list: one path per line, each followed by CR LF. A UTF-8 byte-order mark at
// its start is not part of the first path.
using TaskFileList = std::vector<std::string>;
std::string FormatTaskFileList(const TaskFileList& files);
TaskFileList ParseTaskFileList(std::string_view text);
bool WriteTaskFileList(const std::string& path, const TaskFileList& files, std::string& error);
bool ReadTaskFileList(const std::string& path, TaskFileList& files, std::string& error);

// Settings values are one line each; a value holding a line break (the multi-line find and
// replace boxes) is escaped. See tasksettings.cpp for the form.
std::string EncodeSettingsValue(std::string_view value);
std::string DecodeSettingsValue(std::string_view line);

// A text made safe to use as one file name inside a folder: "/" and NUL become "_", and a name
// of "." or ".." becomes "_" or "__". Every other byte is kept.
std::string SafeFileName(std::string_view text);

// The task folder below the data folder: DATA/task.
std::string TaskFolderPath(const std::string& dataFolder);
// The settings path without extension for a task text: DATA/task/NAME (append ".ttp" or ".edt").
std::string TaskFileStem(const std::string& dataFolder, std::string_view taskText);

} // namespace qm
