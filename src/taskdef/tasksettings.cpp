#include "taskdef/tasksettings.h"

#include "base/fileio.h"
#include "base/message.h"

namespace qm {

std::array<std::string*, TaskSettings::kFieldCount> TaskSettings::fields()
{
    return {&rangeMode, &rowRanges, &columnRanges, &takeRangesOut, &pageCode, &decimalPlaces,
            &alignment, &nonNumericAlert, &crossBorderAlert, &calcSteps, &find1, &replace1,
            &find2, &replace2, &find3, &replace3, &find4, &replace4, &insertFilterCode,
            &dateTimeText, &insertString, &insertFilePath, &filterReplacement, &filterPattern,
            &spareText, &divideMergeCode, &rowsPerFile, &columnsPerFile, &fileNameTemplate,
            &numberFrom, &numberTo};
}

std::array<const std::string*, TaskSettings::kFieldCount> TaskSettings::fields() const
{
    auto mutableFields = const_cast<TaskSettings*>(this)->fields();
    std::array<const std::string*, kFieldCount> out{};
    for (int i = 0; i < kFieldCount; ++i)
        out[i] = mutableFields[i];
    return out;
}

// A settings file holds one value per line and other programs read it as plain lines, so a
// value is written as it stands whenever it can be: that keeps every file whose values have no
// line break exactly in the plain format. A value that holds a CR or an LF, or that itself
// begins with the marker, is written as the marker followed by the value with "%", CR and LF
// written as "%25", "%0D" and "%0A". Escaping "%" inside marked values (and marking any value
// that starts with the marker) is what makes every text, the marker and "%0A" included, read
// back exactly as it was written. A value that starts with a UTF-8 byte-order mark is marked
// too: as the first line of a file the mark would be taken for the file's own and skipped.
static constexpr std::string_view kEscapeMarker = "%QM-ESC%";
static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string EncodeSettingsValue(std::string_view value)
{
    const bool needs = value.find_first_of("\r\n") != std::string_view::npos
        || value.substr(0, kEscapeMarker.size()) == kEscapeMarker
        || value.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (!needs)
        return std::string(value);
    std::string out(kEscapeMarker);
    for (char c : value) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string DecodeSettingsValue(std::string_view line)
{
    if (line.substr(0, kEscapeMarker.size()) != kEscapeMarker)
        return std::string(line);
    line.remove_prefix(kEscapeMarker.size());
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && i + 2 < line.size()) {
            int hi = hexDigit(line[i + 1]);
            int lo = hexDigit(line[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

std::string FormatTaskSettings(const TaskSettings& settings)
{
    std::string out;
    for (const std::string* field : settings.fields()) {
        out += EncodeSettingsValue(*field);
        out += "\r\n";
    }
    if (!settings.encoding.empty()) {
        out += EncodeSettingsValue(settings.encoding);
        out += "\r\n";
    }
    return out;
}

bool ParseTaskSettings(std::string_view text, TaskSettings& settings, const std::string& path,
                       std::string& error)
{
    TaskSettings read;
    auto fields = read.fields();
    int count = 0;
    ForEachOwnFileLine(text, [&](std::string_view line) {
        if (count < TaskSettings::kFieldCount)
            *fields[count] = DecodeSettingsValue(line);
        else if (count == TaskSettings::kFieldCount)
            read.encoding = DecodeSettingsValue(line);
        ++count;
    });
    if (count < TaskSettings::kFieldCount) {
        error = "settings file " + Quoted(path) + " is incomplete: it holds " + std::to_string(count)
            + " of " + std::to_string(TaskSettings::kFieldCount) + " lines";
        return false;
    }
    settings = std::move(read);
    return true;
}

bool WriteTaskSettings(const std::string& path, const TaskSettings& settings, std::string& error)
{
    return WriteFileAtomically(path, FormatTaskSettings(settings), error);
}

bool ReadTaskSettings(const std::string& path, TaskSettings& settings, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    return ParseTaskSettings(text, settings, path, error);
}

std::string FormatTaskFileList(const TaskFileList& files)
{
    std::string out;
    for (const std::string& file : files) {
        out += file;
        out += "\r\n";
    }
    return out;
}

TaskFileList ParseTaskFileList(std::string_view text)
{
    TaskFileList files;
    ForEachOwnFileLine(text, [&](std::string_view line) { files.emplace_back(line); });
    return files;
}

bool WriteTaskFileList(const std::string& path, const TaskFileList& files, std::string& error)
{
    return WriteFileAtomically(path, FormatTaskFileList(files), error);
}

bool ReadTaskFileList(const std::string& path, TaskFileList& files, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    files = ParseTaskFileList(text);
    return true;
}

std::string SafeFileName(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '/' || c == '\0')
            c = '_';
    if (out == ".")
        out = "_";
    else if (out == "..")
        out = "__";
    return out;
}

std::string TaskFolderPath(const std::string& dataFolder)
{
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "task";
}

std::string TaskFileStem(const std::string& dataFolder, std::string_view taskText)
{
    return TaskFolderPath(dataFolder) + "/" + SafeFileName(taskText);
}

} // namespace qm
