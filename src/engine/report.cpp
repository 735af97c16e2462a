/*
 * Turns a FileReport into a sentence for people or a JSON object on one line. In both forms a
 * negative count means that the count does not apply: the text passes over it and the JSON writes
 * null. FileReportLine tests its cases from the most specific to the most general and returns at
 * the first that fits, so their order decides the wording. FileReportJson builds its object by
 * appending to one string, with each text going through appendJsonString for quoting and repair.
 * The functions keep no state between calls.
 */
#include "engine/report.h"

#include "base/message.h"
#include "base/utf8.h"

#include <cstdio>

namespace qm {

namespace {

// Only exactly 1 takes the singular, so zero reads "0 parts".
std::string count(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Works on the text of the path alone: "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt"
// gives ".".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::uint64_t totalBytes(const FileReport& report)
{
    std::uint64_t bytes = 0;
    for (const OutputFile& output : report.outputs)
        bytes += output.bytes;
    return bytes;
}

} // namespace

std::string SizeText(std::uint64_t bytes)
{
    if (bytes < 1000)
        return count(static_cast<std::int64_t>(bytes), "byte", "bytes");
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // The limit is 999.95 rather than 1000 because "%.1f" would round anything from there up to
    // "1000.0". So 999960 bytes, 999.96 kB, moves on to "1.0 MB". The test on unit keeps the index
    // inside kUnits.
    while (value >= 999.95 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string StoppedLine(int finished, int files)
{
    return "stopped by the user after " + std::to_string(finished) + " of " + std::to_string(files) + " files";
}

std::string FinalOutputLine(const OutputFile& output, const ReportPath& path)
{
    const ReportPath& show = path ? path : ReportPath([](const std::string& p) { return Quoted(p); });
    return "the merge file " + show(output.path) + " is complete (" + SizeText(output.bytes) + ")";
}

std::string FileReportLine(const FileReport& report, const ReportPath& path)
{
    const ReportPath show = path ? path : ReportPath([](const std::string& p) { return Quoted(p); });
    std::string line = show(report.input) + ": ";
    const bool wrote = !report.outputs.empty();
    // Comes before the stopped test so that parts finished before a stop are still reported. With
    // no output, a parts count falls through to the cases below.
    if (report.parts >= 0 && wrote) {
        // The folder is taken from the first output only, while the size is the sum over all
        // outputs.
        const std::string parts = count(report.parts, "part", "parts") + " in " + show(folderOf(report.outputs[0].path))
            + " (" + SizeText(totalBytes(report)) + ")";
        return line + (report.stopped ? "stopped before it was done; finished before the stop: " + parts : parts);
    }
    if (report.stopped)
        return line + "stopped before it was done";
    if (report.mergedLines >= 0) {
        line += count(report.mergedLines, "line", "lines") + " added to the merge";
        // An output here is the merge file, completed with this input; otherwise only the added
        // lines are told.
        if (wrote)
            line += "; " + FinalOutputLine(report.outputs.back(), show);
        return line;
    }
    if (wrote) {
        const OutputFile& copy = report.outputs[0];
        line += show(copy.path) + " (" + SizeText(copy.bytes);
        if (report.replacements >= 0)
            line += ", " + count(report.replacements, "replacement", "replacements");
        else if (report.changedLines >= 0)
            line += ", " + count(report.changedLines, "line changed", "lines changed");
        return line + ")";
    }
    // Reached only when nothing was written, so a file with both outputs and problems is still
    // described by its outputs.
    if (!report.problems.empty())
        return line + "not processed";
    if (report.parts == 0)
        return line + "no part (it has nothing to divide)";
    return line + "nothing written (the task's settings select nothing for it)";
}

namespace {

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Unsigned, since a plain char may be signed and bytes from 0x80 up would then compare as
        // negative.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // A byte of 0x80 or more that is a character of its own starts no valid one.
            const std::size_t length = CharacterLength(text, i);
            // Steps one byte at a time, so two stray bytes in a row give two U+FFFD.
            if (length == 1) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
                out += escaped;
            } else {
                out += static_cast<char>(b);
            }
        }
        ++i;
    }
    out += '"';
}

// Writes its own leading comma, so a member must already stand before it in the object. The name
// goes out unescaped.
void appendCount(std::string& out, const char* name, std::int64_t value)
{
    out += ",\"";
    out += name;
    out += "\":";
    out += value < 0 ? std::string("null") : std::to_string(value);
}

} // namespace

std::string ReportJsonString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

std::string FileReportJson(const FileReport& report, std::string_view members)
{
    std::string out = "{\"input\":";
    appendJsonString(out, report.input);
    out += ",\"outputs\":[";
    for (std::size_t i = 0; i < report.outputs.size(); ++i) {
        out += i == 0 ? "{\"path\":" : ",{\"path\":";
        appendJsonString(out, report.outputs[i].path);
        out += ",\"bytes\":" + std::to_string(report.outputs[i].bytes) + "}";
    }
    out += "]";
    appendCount(out, "changedLines", report.changedLines);
    appendCount(out, "replacements", report.replacements);
    appendCount(out, "parts", report.parts);
    appendCount(out, "mergedLines", report.mergedLines);
    out += ",\"problems\":[";
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, report.problems[i]);
    }
    out += "],\"stopped\":";
    out += report.stopped ? "true" : "false";
    // Inserted as it stands, without escaping or a separator, so the caller must supply valid JSON
    // that begins with a comma.
    out += members;
    out += "}";
    return out;
}

} // namespace qm
