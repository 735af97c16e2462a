// SPDX-License-Identifier: MIT
#include "engine/runrecord.h"

#include "base/atomicfile.h"
#include "base/fileio.h"
#include "base/json.h"
#include "base/message.h"
#include "engine/datafolder.h"
#include "engine/divide.h"
#include "engine/slices.h"

#include "engine/checksum.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <functional>
#include <charconv>
#include <unordered_set>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qm {

namespace {

// ChecksumHex fills the 17 characters with the digits and the end mark that `return text` relies
// on. The result has the form isChecksum() asks for when the record is read back.
std::string hex64(std::uint64_t value)
{
    char text[17];
    ChecksumHex(value, text);
    return text;
}

// Creates every missing level of the folder, as mkdir -p does.
bool makeFolders(const std::string& folder, std::string& error)
{
    // The count starts at 1, so the root's slash is no level of its own, and it runs up to the
    // size, so the last level needs no slash after it. For "/a/b" the stops are i = 2, which makes
    // "/a", and i = 4, which makes "/a/b".
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/')
            continue;
        const std::string level = folder.substr(0, i);
        // A level that exists already counts as made, also when another process made it a moment
        // earlier. Any other failure ends the loop, since the deeper levels could not be made
        // either.
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + Quoted(level) + ": " + ErrnoText(errno);
            return false;
        }
    }
    return true;
}

// The task's text as one file name: nothing in it can reach outside the runs folder.
std::string taskFolderName(const std::string& task)
{
    std::string name = task;
    std::replace(name.begin(), name.end(), '/', '_');
    // These three would name the runs folder itself or its parent. They become "_", "_." and
    // "_..", while a task "a/b" has become "a_b" by the line before.
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    return name;
}

// The current time in UTC, with every field padded to a fixed width, so that sorting the texts
// sorts the times. ListRunRecords() builds on that, because a record's file name begins with this
// text.
std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // The microseconds are split into whole seconds for gmtime_r and a rest for the fraction:
    // 1500000 gives second 1 and the fraction ".500000".
    const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    std::tm tm {};
    ::gmtime_r(&seconds, &tm);
    char text[96]; // room for any int in each field, so the compiler sees nothing cut
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(us % 1000000));
    return text;
}

// Reading a record: each field of its kind, or an error naming it.
class Fields {
public:
    // Both references are kept, so the object and the error text must outlive this reader. The
    // error is shared with the caller, and parseRecord() makes one reader for the root and one for
    // each input and output.
    Fields(const JsonValue& object, std::string& error) : m_object(object), m_error(error) {}

    const JsonValue* get(std::string_view name, JsonValue::Kind kind)
    {
        const JsonValue* value = m_object.find(name);
        if (!value || value->kind != kind) {
            // The first message stays, so that a later failure does not hide the cause.
            // ParseRunRecord() empties the text at the start, otherwise an old message would stand
            // in for this one.
            if (m_error.empty())
                m_error = "the field \"" + std::string(name) + "\" is missing or of the wrong kind";
            return nullptr;
        }
        return value;
    }
    bool text(std::string_view name, std::string& out)
    {
        const JsonValue* v = get(name, JsonValue::Kind::String);
        if (v)
            out = v->text;
        return v != nullptr;
    }
    // The default lower bound of 0 turns negative numbers away, which lets parseRecord() cast
    // sizes to unsigned without a wrap. The modification time passes INT64_MIN instead, because a
    // file may be dated before 1970. `out` keeps its value on failure.
    bool number(std::string_view name, std::int64_t& out, std::int64_t min = 0)
    {
        const JsonValue* v = get(name, JsonValue::Kind::Number);
        if (v && v->number < min) {
            m_error = "the field \"" + std::string(name) + "\" is out of range";
            return false;
        }
        if (v)
            out = v->number;
        return v != nullptr;
    }
    bool boolean(std::string_view name, bool& out)
    {
        const JsonValue* v = get(name, JsonValue::Kind::Bool);
        if (v)
            out = v->boolean;
        return v != nullptr;
    }

private:
    const JsonValue& m_object;
    std::string& m_error;
};

// An empty text passes, since an input may be recorded without a checksum; the outputs' loop turns
// the empty one away by a test of its own. Capital hex digits fail, so a comparison of two
// checksums can be a plain comparison of texts.
bool isChecksum(const std::string& text)
{
    return text.empty()
        || (text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           }));
}

// Fills `record` field by field and stops at the first fault, so on failure it is half filled.
// ParseRunRecord() therefore hands in a record of its own and not the caller's.
bool parseRecord(const JsonValue& root, RunRecord& record, std::string& error)
{
    if (root.kind != JsonValue::Kind::Object) {
        error = "not a run record";
        return false;
    }
    Fields fields(root, error);
    std::int64_t version = 0;
    if (!fields.number("version", version))
        return false;
    // Tested before the other fields are asked for, so that a record of another layout is reported
    // by its version and not by whichever field it happens to lack.
    if (version != RunRecord::kVersion) {
        error = "a run record of version " + std::to_string(version) + ", which this version cannot read";
        return false;
    }
    std::int64_t files = 0, problems = 0;
    if (!fields.text("task", record.task) || !fields.text("started", record.started)
        || !fields.text("lineEnds", record.lineEnds) || !fields.text("encoding", record.encoding)
        || !fields.boolean("stopped", record.stopped) || !fields.number("files", files)
        || !fields.number("problems", problems))
        return false;
    if (record.lineEnds != "auto" && record.lineEnds != "crlf" && record.lineEnds != "lf") {
        error = "the field \"lineEnds\" is none of \"auto\", \"crlf\" and \"lf\"";
        return false;
    }
    // The JSON number has 64 bits and the field is an int, so the count is capped at 1073741824
    // before the cast: a recorded 5000000000 becomes that cap instead of wrapping round. number()
    // has already refused negative counts.
    record.files = static_cast<int>(std::min<std::int64_t>(files, 1 << 30));
    record.problems = static_cast<int>(std::min<std::int64_t>(problems, 1 << 30));

    const JsonValue* settings = fields.get("settings", JsonValue::Kind::Array);
    if (!settings)
        return false;
    // The settings are stored as a bare list, so a text's position alone says which field it
    // belongs to. FormatRecordInto() writes them in the order of the same fields() call. A
    // different count is refused here, but a changed order with the same count would go unnoticed
    // and put texts into the wrong fields.
    auto slots = record.settings.fields();
    if (settings->items.size() != slots.size()) {
        error = "the settings hold " + std::to_string(settings->items.size()) + " fields, not "
            + std::to_string(slots.size());
        return false;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (settings->items[i].kind != JsonValue::Kind::String) {
            error = "a settings field is not a text";
            return false;
        }
        *slots[i] = settings->items[i].text;
    }
    if (!fields.text("taskEncoding", record.settings.encoding))
        return false;

    const JsonValue* inputs = fields.get("inputs", JsonValue::Kind::Array);
    // Each list is looked up once the one before it was found, so the error names the first that
    // is missing, and a non-null `folders` proves that all three are there.
    const JsonValue* outputs = inputs ? fields.get("outputs", JsonValue::Kind::Array) : nullptr;
    const JsonValue* folders = outputs ? fields.get("folders", JsonValue::Kind::Array) : nullptr;
    if (!folders)
        return false;
    for (const JsonValue& item : inputs->items) {
        if (item.kind != JsonValue::Kind::Object) {
            error = "an input is not an object";
            return false;
        }
        Fields f(item, error);
        RecordedInput& input = record.inputs.emplace_back();
        std::int64_t size = 0;
        if (!f.text("path", input.path) || !f.boolean("present", input.present) || !f.number("size", size)
            || !f.number("mtime", input.mtimeNs, INT64_MIN) || !f.text("xxh3", input.checksum))
            return false;
        input.size = static_cast<std::uint64_t>(size);
        if (!isChecksum(input.checksum)) {
            error = "an input's checksum is not 16 hex digits";
            return false;
        }
    }
    for (const JsonValue& item : outputs->items) {
        if (item.kind != JsonValue::Kind::Object) {
            error = "an output is not an object";
            return false;
        }
        Fields f(item, error);
        RecordedOutput& output = record.outputs.emplace_back();
        std::int64_t size = 0;
        if (!f.text("path", output.path) || !f.number("size", size) || !f.text("xxh3", output.checksum))
            return false;
        output.size = static_cast<std::uint64_t>(size);
        if (!isChecksum(output.checksum) || output.checksum.empty()) {
            error = "an output's checksum is not 16 hex digits";
            return false;
        }
    }
    for (const JsonValue& item : folders->items) {
        if (item.kind != JsonValue::Kind::String) {
            error = "a folder is not a text";
            return false;
        }
        record.folders.push_back(item.text);
    }
    return true;
}

} // namespace

// Reads the file in blocks to its end, so its size in memory does not matter. `size` may be null;
// when given, it gets the number of bytes that went into the checksum, not what the folder entry
// says. Both results are set at the very end, so a failure leaves the caller's values as they
// were.
bool FileChecksum(const std::string& path, std::string& checksum, std::uint64_t* size, std::string& error)
{
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_64bits_reset(state.get());
    constexpr std::size_t kBlock = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kBlock);
        // A signal interrupted the read before any byte came, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is made before the file is closed, because close() may overwrite errno.
            error = "cannot read " + Quoted(path) + ": " + ErrnoText(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        ChecksumUpdate(state.get(), buffer.get(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    checksum = hex64(XXH3_64bits_digest(state.get()));
    if (size)
        *size = total;
    return true;
}

namespace {

// The text as a JSON string: most paths need no escape, and are appended as they stand.
void appendQuoted(std::string& out, std::string_view text)
{
    for (const char c : text) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
        // there, count as less than 0x20 and send every such path through the slower quoting.
        // Nothing has been appended when this test succeeds, so JsonQuoted() can still supply the
        // whole text.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            out += JsonQuoted(text);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
    // cannot run out of room and its error code needs no test.
    char number[24];
    const auto [end, ec] = std::to_chars(number, number + sizeof number, value);
    out.append(number, end);
}

// One result as the record lists it, on a line of its own without the separators: the path's
// quoted text lies between kEntryHead and the last kSizeField.
constexpr std::string_view kEntryHead = "    {\"path\": ";
constexpr std::string_view kSizeField = ", \"size\": ";

// The one place that lays out an output entry. quotedPathOf() finds the path again by this layout,
// and forEachListed() relies on an entry being free of line breaks and ending in '}', so a change
// here must be carried to both.
void appendOutputEntry(std::string& out, std::string_view path, std::uint64_t size, std::string_view checksum)
{
    out += kEntryHead;
    appendQuoted(out, path);
    out += kSizeField;
    appendInteger(out, size);
    out += ", \"xxh3\": ";
    appendQuoted(out, checksum);
    out += '}';
}

std::string_view quotedPathOf(std::string_view entry)
{
    // The search runs from the end, where just the size and the checksum have to be passed. The
    // path cannot be mistaken for the field, because a quote inside it is escaped. The result
    // keeps the quotes around the path.
    const std::size_t end = entry.rfind(kSizeField);
    return entry.substr(kEntryHead.size(), end - kEntryHead.size());
}

// A record's text, handed to `flush` a part at a time (64 KB, which stays in the cache and
// touches few pages) when it is given, so that a record of a divide into hundreds of thousands
// of parts is never held whole; false when `flush` fails. With `results` (and `flush`) the
// outputs are the recorder's list, and `error` says why when that could not be had.
bool FormatRecordInto(const RunRecord& record, std::string& out, const std::function<bool(std::string_view)>& flush,
                      RunRecorder* results, std::string& error)
{
    constexpr std::size_t kPart = std::size_t(64) << 10;
    // Called after each list entry. Below 64 KB, or without `flush`, it does nothing, so without
    // `flush` the whole record gathers in `out`. After a successful flush the buffer is emptied
    // but its memory is used again.
    const auto pass = [&out, &flush] {
        if (!flush || out.size() < kPart)
            return true;
        if (!flush(out))
            return false;
        out.clear();
        return true;
    };
    // The field names are those parseRecord() asks for, and it refuses a record that lacks one. A
    // new or renamed field therefore has to change in both places, together with the version.
    out += "{\n";
    out += "  \"version\": " + std::to_string(RunRecord::kVersion) + ",\n";
    out += "  \"task\": " + JsonQuoted(record.task) + ",\n";
    out += "  \"started\": " + JsonQuoted(record.started) + ",\n";
    out += "  \"lineEnds\": " + JsonQuoted(record.lineEnds) + ",\n";
    out += "  \"encoding\": " + JsonQuoted(record.encoding) + ",\n";
    out += std::string("  \"stopped\": ") + (record.stopped ? "true" : "false") + ",\n";
    out += "  \"files\": " + std::to_string(record.files) + ",\n";
    out += "  \"problems\": " + std::to_string(record.problems) + ",\n";
    out += "  \"settings\": [";
    const auto fields = record.settings.fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? ", " : "") + JsonQuoted(*fields[i]);
    out += "],\n";
    out += "  \"taskEncoding\": " + JsonQuoted(record.settings.encoding) + ",\n";
    // One pass of appends into a buffer sized for the lists: a record of thousands of files
    // is made without a temporary text per field.
    out.reserve(out.size() + std::min<std::size_t>((record.inputs.size() + record.outputs.size()) * 160, kPart + 4096));
    out += "  \"inputs\": [";
    for (std::size_t i = 0; i < record.inputs.size(); ++i) {
        const RecordedInput& in = record.inputs[i];
        out += i ? ",\n    {\"path\": " : "\n    {\"path\": ";
        appendQuoted(out, in.path);
        out += in.present ? ", \"present\": true, \"size\": " : ", \"present\": false, \"size\": ";
        appendInteger(out, in.size);
        out += ", \"mtime\": ";
        appendInteger(out, in.mtimeNs);
        out += ", \"xxh3\": ";
        appendQuoted(out, in.checksum);
        out += '}';
        if (!pass())
            return false;
    }
    out += record.inputs.empty() ? "],\n" : "\n  ],\n";
    out += "  \"outputs\": [";
    // Says whether the list of outputs has any entry, which decides how its bracket is closed: on
    // a line of its own after entries, or right behind the opening one when there are none.
    bool listed = !record.outputs.empty();
    if (results && flush) {
        // With a recorder the answer is not known beforehand, so it is learned from the blocks as
        // they pass: one that is not empty means there was an entry. An empty block does come when
        // the run wrote nothing.
        listed = false;
        // The recorder's blocks go straight to `flush` and not through `out`, so what was gathered
        // so far must leave first or it would land behind the outputs.
        if (!flush(out))
            return false;
        out.clear();
        if (!results->writeOutputs(
                [&](std::string_view block) {
                    listed = listed || !block.empty();
                    return flush(block);
                },
                error))
            return false;
    } else {
        for (std::size_t i = 0; i < record.outputs.size(); ++i) {
            const RecordedOutput& o = record.outputs[i];
            out += i ? ",\n" : "\n";
            appendOutputEntry(out, o.path, o.size, o.checksum);
            if (!pass())
                return false;
        }
    }
    out += listed ? "\n  ],\n" : "],\n";
    out += "  \"folders\": [";
    for (std::size_t i = 0; i < record.folders.size(); ++i)
        out += (i ? ", " : "") + JsonQuoted(record.folders[i]);
    out += "]\n}\n";
    // The last part is usually below 64 KB and was not passed on yet. Without `flush` the caller
    // finds the complete text in `out`.
    return !flush || flush(out);
}

} // namespace

// With neither a flush nor a recorder there is nothing in the formatting that reports a failure,
// so the result and the error text are not looked at.
std::string FormatRunRecord(const RunRecord& record)
{
    std::string out, error;
    FormatRecordInto(record, out, {}, nullptr, error);
    return out;
}

bool ParseRunRecord(std::string_view text, RunRecord& record, std::string& error)
{
    error.clear();
    JsonValue root;
    if (!ParseJson(text, root, error))
        return false;
    // Parsed into a local record and moved over on success, so that the caller's record stays
    // untouched when the text turns out to be faulty halfway.
    RunRecord parsed;
    if (!parseRecord(root, parsed, error))
        return false;
    record = std::move(parsed);
    return true;
}

bool ReadRunRecord(const std::string& path, RunRecord& record, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    if (!ParseRunRecord(text, record, error)) {
        error = Quoted(path) + " is not a run record this version can read: " + error;
        return false;
    }
    return true;
}

std::string RunRecordFolder(const std::string& dataFolder, const std::string& task)
{
    return dataFolder + "/runs/" + taskFolderName(task);
}

// The paths of the task's records by name, which puts the run that started earliest first. A
// folder that cannot be opened, such as that of a task without recorded runs, gives an empty list
// and no error.
std::vector<std::string> ListRunRecords(const std::string& dataFolder, const std::string& task)
{
    std::vector<std::string> names;
    const std::string folder = RunRecordFolder(dataFolder, task);
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Takes names with at least one character before ".json" and leaves hidden ones out.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 && name[0] != '.')
                names.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the record to a free name in the task's folder and returns that name in `path`. With
// `results` the outputs are streamed from the recorder and record.outputs is not used; without it
// they come from the record.
bool WriteRunRecord(const std::string& dataFolder, const RunRecord& record, std::string& path, std::string& error,
                    RunRecorder* results)
{
    const std::string folder = RunRecordFolder(dataFolder, record.task);
    if (!makeFolders(folder, error))
        return false;
    // The start time names the record ("2026-12-18T22-15-40.123456Z.json"); a second record
    // of the same microsecond gets a number.
    std::string stem = record.started;
    std::replace(stem.begin(), stem.end(), ':', '-');
    path = folder + "/" + stem + ".json";
    struct stat st {};
    // lstat also sees a link that leads nowhere, so such a name counts as taken too. The names
    // tried are "<stem>.json", "<stem>-2.json", "<stem>-3.json" and so on.
    for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n)
        path = folder + "/" + stem + "-" + std::to_string(n) + ".json";
    // Whole or not at all, but not waited for on the disk: a sync here would make the run wait
    // for every result it wrote to reach the disk too, and a record lost with a crash costs
    // only the record.
    AtomicFile file;
    if (!file.create(path, AtomicFile::AtLink::Replace, error))
        return false;
    std::string part, why;
    if (!FormatRecordInto(record, part, [&file](std::string_view text) { return WriteAll(file.fd(), text); }, results,
                          why)) {
        // `why` is filled when the recorder's list could not be had. When it is empty, the write
        // itself failed and errno holds the reason. Leaving here skips commit(), the step that
        // completes the record.
        error = "cannot write " + Quoted(path) + ": " + (why.empty() ? ErrnoText(errno) : why);
        return false;
    }
    return file.commit(error);
}

// Takes one input's state from the disk. stat follows links, so a link to a regular file counts as
// present; a missing path, a folder or a device returns with `present` unset.
RecordedInput LookAtInput(const std::string& path, bool checksum)
{
    RecordedInput input;
    input.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return input;
    input.present = true;
    input.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007. Keeping the
    // nanoseconds lets inputState() notice a second change within the same second.
    input.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::string error;
    // A file that can be looked at but not read stays present, with an empty checksum.
    if (checksum && !FileChecksum(path, input.checksum, nullptr, error))
        input.checksum.clear();
    return input;
}

std::vector<RecordedInput> LookAtInputs(const TaskFileList& files, bool checksums)
{
    std::vector<const std::string*> paths;
    // The views point into the strings of `files`, and so do the pointers in `paths`, which spares
    // a copy of each path but needs the list to stay unchanged until the function returns. A path
    // listed twice is looked at once, at its first place.
    std::unordered_set<std::string_view> seen;
    for (const std::string& path : files)
        if (seen.insert(path).second)
            paths.push_back(&path);
    std::vector<RecordedInput> inputs(paths.size());
    // The results have their full size before the slices start, and a slice writes at its own
    // positions, so no lock is needed and the order is that of `paths`.
    ForEachSlice(paths.size(), 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            inputs[i] = LookAtInput(*paths[i], checksums);
    });
    return inputs;
}

std::string RecordTimeNow()
{
    return utcNow();
}

namespace {

// The record of a run without its results.
RunRecord recordHead(const std::string& task, const std::string& started, const TaskSettings& settings,
                     const RunOptions& options, const RunSummary& summary, std::vector<RecordedInput> inputs,
                     const RunRecorder& recorder)
{
    RunRecord record;
    record.task = task;
    record.started = started;
    record.settings = settings;
    record.lineEnds = options.lineEnds == LineEnds::Lf ? "lf" : options.lineEnds == LineEnds::CrLf ? "crlf" : "auto";
    // The encoding the run read in, by the name it is known by (a byte-order mark still decided
    // over it file by file).
    const std::string& chosen = options.encoding.empty() ? settings.encoding : options.encoding;
    const TextEncoding* encoding = FindEncoding(chosen);
    // A name that FindEncoding() does not know is recorded as it was given, so the record still
    // shows what was asked for.
    record.encoding = encoding ? encoding->name() : chosen;
    record.stopped = summary.stopped;
    record.files = summary.files;
    record.problems = summary.problems;
    record.inputs = std::move(inputs);
    for (RecordedInput& input : record.inputs) {
        // Left alone are inputs that were not there and those whose checksum was taken while the
        // run read them; for these no second read is spent.
        if (!input.present || !input.checksum.empty())
            continue;
        // An input the run did not read through (a take-out that ends early, a task that
        // selects nothing) is read once more for its checksum.
        std::string error;
        if (!FileChecksum(input.path, input.checksum, nullptr, error))
            input.checksum.clear();
    }
    record.folders = recorder.folders();
    std::sort(record.folders.begin(), record.folders.end());
    return record;
}

// An unnamed file in `folder` (the temporary-files folder when empty), or -1.
int openScratch(const std::string& folder)
{
    // TMPDIR is followed when it is an absolute path. A relative one would depend on the current
    // folder, so it is passed over for /tmp, as are an unset and an empty one.
    std::string where = folder;
    if (where.empty()) {
        const char* temp = std::getenv("TMPDIR");
        where = temp && *temp == '/' ? temp : "/tmp";
    }
    // The file has no name, so it vanishes when its descriptor is closed, also when the process
    // ends early, and nothing is left to clean up.
    int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: a hidden one, unlinked at once.
    std::string name = where + "/.qm-results-XXXXXX";
    // mkostemp writes the chosen letters over the X's inside `name`, which is why the unlink after
    // it finds the right file.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

// Results of one file not yet listed: their entries one after another.
struct RunRecorder::Waiting {
    const RunRecorder* owner = nullptr; // a thread's batch: the recorder it is for
    int file = -1;                      // -1: the slot is free
    std::string text;
    std::vector<std::pair<std::uint64_t, std::size_t>> entries; // each one's key and length

    // The entries stand in the text without separators, so the lengths kept here are what cuts
    // them apart again. Text and lengths must be added together and in the same order.
    void add(std::string_view entry, std::uint64_t key)
    {
        text += entry;
        entries.emplace_back(key, entry.size());
    }
    // Frees the slot but keeps the buffers' memory for the next file. `owner` is left as it is.
    void clear()
    {
        file = -1;
        text.clear();
        entries.clear();
    }
};

// The results the calling thread made of the file it treats, handed to the recorder when the
// file ends or the batch is full (64 KB, or a block when that is less): one lock for each file
// rather than for each result.
thread_local RunRecorder::Waiting RunRecorder::t_batch;
constexpr std::size_t kBatch = 64 * 1024;

// A set of 64-bit keys of paths, open addressing in one array: a few bytes for each result
// where a set of their paths would hold the paths again. Two paths of one key are taken for a
// repeat, which the list is then searched for.
class RunRecorder::Keys {
public:
    // False when the key was there already.
    bool insert(std::uint64_t key)
    {
        // A path whose key is 0 shares the key 1, which at worst reports a repeat that is none.
        // That costs a search of the list and loses no entry.
        key = key ? key : 1; // 0 marks a free slot
        // At least half of the slots stay free, so the probing below is short and is sure to meet
        // a free slot when the key is new. With 1024 slots the 513th key makes the table grow, as
        // 513 * 2 is more than 1024. The first insert finds no slots at all and grows too.
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = key & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == key)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = key;
                ++m_count;
                return true;
            }
        }
    }

private:
    void grow()
    {
        // `old` is made with the new size and then swapped, so that the set has the larger empty
        // array and `old` the former keys. The size starts at 1024 and doubles, staying a power of
        // two, which masking with size - 1 needs.
        std::vector<std::uint64_t> old(std::max<std::size_t>(m_slots.size() * 2, 1024), 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint64_t key : old) {
            if (key == 0)
                continue;
            // A key's place depends on the mask, so each is placed anew. The keys are known to
            // differ, so just a free slot is looked for.
            std::size_t i = key & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = key;
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_count = 0;
};

// The record with all its outputs in memory. RecordedRun() goes another way and has the outputs
// streamed from the recorder into the file.
RunRecord RecordOfRun(const std::string& task, const std::string& started, const TaskSettings& settings,
                      const RunOptions& options, const RunSummary& summary, std::vector<RecordedInput> inputs,
                      RunRecorder& recorder)
{
    RunRecord record = recordHead(task, started, settings, options, summary, std::move(inputs), recorder);
    record.outputs = recorder.outputs();
    return record;
}

// A block is at least one byte: with 0, readList() would ask for nothing, get nothing and take
// that for a failed read.
RunRecorder::RunRecorder(std::string spoolFolder, std::size_t block)
    : m_spoolFolder(std::move(spoolFolder)), m_block(std::max<std::size_t>(block, 1)), m_keys(std::make_unique<Keys>())
{
}

RunRecorder::~RunRecorder()
{
    if (m_spool >= 0)
        ::close(m_spool);
}

void RunRecorder::folder(const std::string& path)
{
    std::string key;
    if (t_batch.owner == this && t_batch.file >= 0) {
        // Builds the form folderOfQuoted() returns, with the opening quote and a closing slash:
        // the folder /a/b becomes "/a/b/ with no quote at the end. The two must agree, or list()
        // would not recognise the folder.
        appendQuoted(key, path);
        key.back() = '/'; // for the closing quote
    }
    std::lock_guard lock(m_mutex);
    // A folder reported by several files is listed once, in the order of the first reports.
    if (m_folderSet.insert(path).second)
        m_folders.push_back(path);
    if (!key.empty()) {
        const std::uint64_t hash = XXH3_64bits(key.data(), key.size());
        // Remembers that the file in hand made this folder, which spares list() a key for each
        // part written there. emplace keeps the first maker: when another file reports the same
        // folder, its results there are seen as coming from a different file.
        m_ownFolders.emplace(hash, std::make_pair(std::move(key), t_batch.file));
    }
}

void RunRecorder::fileBegun(int index)
{
    // A batch still held for this recorder is passed on before the slot is used for the next file.
    // From here on written() gathers this thread's results under `index`.
    if (t_batch.owner == this)
        handOn(t_batch);
    t_batch.clear();
    t_batch.owner = this;
    t_batch.file = index;
}

void RunRecorder::fileEnded()
{
    if (t_batch.owner != this)
        return;
    // Must run on the thread that treated the file, since the batch belongs to the thread. Without
    // it the last results would stay in the batch, where writeOutputs() does not look.
    handOn(t_batch);
    t_batch.owner = nullptr;
}

void RunRecorder::written(const std::string& path, std::uint64_t size, std::string_view checksum)
{
    // Made outside the lock: the entry, and the checksum a writer could not take as it wrote.
    std::string read;
    if (checksum.empty()) {
        std::string error;
        // The file is read back, and the size becomes the number of bytes read, so that size and
        // checksum describe the same content. A result that cannot be read is left out of the
        // list.
        if (!FileChecksum(path, read, &size, error))
            return;
        checksum = read;
    }
    thread_local std::string entry;
    entry.clear();
    appendOutputEntry(entry, path, size, checksum);
    const std::uint64_t key = XXH3_64bits(path.data(), path.size());
    // A thread with a file in hand gathers without the mutex; the batch is its own. With a block
    // of 1000 bytes the batch is handed on at 1000, not at 64 KB, so a small block also bounds
    // what waits here.
    if (t_batch.owner == this && t_batch.file >= 0) {
        t_batch.add(entry, key);
        if (t_batch.text.size() >= std::min(kBatch, m_block))
            handOn(t_batch);
        return;
    }
    // A result of no listed file (a merge file completed after the last): listed at once.
    std::unique_lock lock(m_mutex);
    list(entry, key, -1);
    spillWhenFull(lock);
}

// A thread's batch to the list when its file is next in order, else to the file's waiting slot.
void RunRecorder::handOn(Waiting& batch)
{
    if (batch.entries.empty())
        return;
    std::unique_lock lock(m_mutex);
    // The file whose turn it is needs no waiting slot: its results can follow directly on what is
    // listed already.
    if (batch.file == m_next) {
        const int file = batch.file;
        listWaiting(batch);
        // listWaiting() resets the batch's file to -1, but the thread may still be writing results
        // of this file. Without putting it back, the next ones would be listed as belonging to no
        // file.
        batch.file = file;
        spillWhenFull(lock);
        return;
    }
    Waiting* slot = nullptr;
    // The search goes on after a free slot was found, because a later slot may already hold this
    // file's earlier results, and those must stay together. A free slot is taken when there is no
    // such match.
    for (Waiting& waiting : m_waiting)
        if (waiting.file == batch.file || (!slot && waiting.file < 0))
            slot = &waiting;
    if (!slot)
        slot = &m_waiting.emplace_back();
    if (slot->file < 0) {
        // Taken over whole: the batch gets the slot's empty buffers.
        std::swap(slot->text, batch.text);
        std::swap(slot->entries, batch.entries);
        slot->file = batch.file;
    } else {
        // The file has results waiting from an earlier batch, so these are added behind them,
        // entry by entry, which keeps the order they were written in.
        std::size_t offset = 0;
        for (const auto& [key, length] : batch.entries) {
            slot->add(std::string_view(batch.text).substr(offset, length), key);
            offset += length;
        }
    }
    batch.text.clear();
    batch.entries.clear();
}

// Moves the list on to another file and takes in what it left waiting. If file 3 is done before
// file 2, its results wait until this is called with 3; a batch of file 3 that comes later goes
// straight to the list.
void RunRecorder::nextInOrder(int index)
{
    std::unique_lock lock(m_mutex);
    if (index == m_next)
        return;
    m_next = index;
    for (Waiting& waiting : m_waiting)
        if (waiting.file == index)
            listWaiting(waiting);
    spillWhenFull(lock);
}

namespace {

// The quoted path's folder, as m_ownFolders keys it; empty for none.
std::string_view folderOfQuoted(std::string_view quoted)
{
    // The slash is kept and the last name dropped: "/a/b/c" in quotes gives "/a/b/ with the
    // opening quote, the form folder() stores.
    const std::size_t slash = quoted.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : quoted.substr(0, slash + 1);
}

} // namespace

// Under the mutex: appends one entry of the listed file `file` (-1: of none) to the list.
void RunRecorder::list(std::string_view entry, std::uint64_t key, int file)
{
    // The separator goes in front of an entry, so the list ends without a comma at any moment and
    // can be closed where it stands. forEachListed() undoes exactly this form.
    m_text += m_listed++ ? ",\n" : "\n";
    m_text += entry;
    const std::string_view quoted = quotedPathOf(entry);
    if (!m_ownFolders.empty()) {
        const std::string_view folder = folderOfQuoted(quoted);
        const auto own = m_ownFolders.find(XXH3_64bits(folder.data(), folder.size()));
        // The map goes by hash, so the folder's text is compared as well. Results that a file
        // writes into a folder it made itself are not checked for repeats, so it must not report
        // one path there twice. A result of another file marks the folder as shared, and
        // writeOutputs() then compares everything in it.
        if (own != m_ownFolders.end() && own->second.first == folder) {
            if (own->second.second != file)
                m_sharedFolders.emplace(folder);
            return;
        }
    }
    // A key seen before puts the path among those to search for. If it was a different path with
    // the same key, the search counts one entry for it and keeps it, so a clash costs time but
    // changes nothing in the list.
    if (!m_keys->insert(key))
        m_repeated.emplace(quoted);
}

// Needs the mutex, and leaves the slot free with its buffers kept. The keys were computed by the
// writing thread, which keeps the hashing of the paths outside the lock.
void RunRecorder::listWaiting(Waiting& waiting)
{
    std::size_t offset = 0;
    for (const auto& [key, length] : waiting.entries) {
        list(std::string_view(waiting.text).substr(offset, length), key, waiting.file);
        offset += length;
    }
    waiting.clear();
}

// The results of files that never came in order (the run stopped before them), by list position.
void RunRecorder::listAllWaiting()
{
    // Each round takes the waiting file with the lowest position, so the order does not depend on
    // which thread finished first. listWaiting() frees the slot, which brings the loop to its end.
    for (;;) {
        Waiting* first = nullptr;
        for (Waiting& waiting : m_waiting)
            if (waiting.file >= 0 && (!first || waiting.file < first->file))
                first = &waiting;
        if (!first)
            return;
        listWaiting(*first);
    }
}

// With `lock` on the mutex: a full block of the list goes to the scratch file. It is written
// after the mutex is given up, so that the threads go on listing; the scratch file's own lock,
// taken before, keeps the blocks in order.
void RunRecorder::spillWhenFull(std::unique_lock<std::mutex>& lock)
{
    // May return with `lock` given up, so callers must not touch the shared state after it. Once
    // no scratch file could be opened, `m_inMemory` keeps the list in memory and spares further
    // attempts.
    if (m_text.size() < m_block || m_inMemory)
        return;
    std::unique_lock spool(m_spoolMutex);
    if (m_spool < 0 && (m_spool = openScratch(m_spoolFolder)) < 0) {
        m_inMemory = true;
        return;
    }
    // The full text moves out and the list goes on in the spare buffer, so no text is copied while
    // the threads wait. The spare is guarded by the scratch file's lock, which is still held when
    // the emptied buffer goes back at the end.
    std::string out;
    out.swap(m_text);
    m_text.swap(m_spare);
    lock.unlock();
    // After one failed write nothing more is written, since a list with a gap would be of no use.
    // The error number is kept, and writeOutputs() reports it instead of giving out a short list.
    if (m_spoolErrno == 0) {
        if (WriteAll(m_spool, out))
            m_spooled += out.size();
        else
            m_spoolErrno = errno; // the rest is dropped too: the list is lost either way
    }
    out.clear();
    m_spare.swap(out);
}

// Under both locks: the list's text, a block at a time.
bool RunRecorder::readList(const std::function<bool(std::string_view)>& text, std::string& error)
{
    // The scratch file holds the older part of the list and `m_text` the newest, so the file is
    // read first. pread takes its own offset and leaves the descriptor's write position alone.
    if (m_spooled > 0) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(m_block, m_spooled));
        std::unique_ptr<char[]> block(new char[size]);
        for (std::uint64_t at = 0; at < m_spooled;) {
            const ssize_t got = ::pread(m_spool, block.get(), std::min<std::uint64_t>(size, m_spooled - at),
                                        static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero bytes before `m_spooled` is reached means the file is shorter than what was
            // written to it; read gives no errno for that, so EIO stands in.
            if (got <= 0) {
                error = "the list of results cannot be read back: " + ErrnoText(got < 0 ? errno : EIO);
                return false;
            }
            at += static_cast<std::uint64_t>(got);
            // A block ends wherever the read ended, often in the middle of an entry. When the
            // receiver gives up, `error` stays as it was, which lets WriteRunRecord() tell a
            // failed write from a failed list.
            if (!text(std::string_view(block.get(), static_cast<std::size_t>(got))))
                return false;
        }
    }
    return text(m_text);
}

// Under both locks: each entry of the list, in order.
bool RunRecorder::forEachListed(const std::function<bool(std::string_view)>& entry, std::string& error)
{
    // Holds the start of an entry whose end is in the next block. From the blocks "\nE1,\nE" and
    // "2" the first line is empty and skipped, "E1," gives E1, and "E" is carried until "2"
    // completes it; no line break follows, so the last line of the function passes E2 on.
    std::string carried;
    // The list is "\n" before the first entry and ",\n" after every other.
    const auto lines = [&](std::string_view text) {
        for (;;) {
            const std::size_t end = text.find('\n');
            if (end == std::string_view::npos) {
                carried += text;
                return true;
            }
            carried += text.substr(0, end);
            text.remove_prefix(end + 1);
            std::string_view line = carried;
            if (!line.empty() && line.back() == ',')
                line.remove_suffix(1);
            if (!line.empty() && !entry(line))
                return false;
            carried.clear();
        }
    };
    return readList(lines, error) && (carried.empty() || entry(carried));
}

// Gives the list as it stands between the brackets, without using it up, so it can be asked for
// again. The threads must have ended their files before, as their batches are not looked at. The
// locks are taken in the same order as when a block is spilled, which keeps the two from blocking
// each other.
bool RunRecorder::writeOutputs(const std::function<bool(std::string_view)>& write, std::string& error)
{
    std::lock_guard lock(m_mutex);
    std::lock_guard spool(m_spoolMutex);
    listAllWaiting();
    if (m_spoolErrno != 0) {
        error = "the list of results could not be kept: " + ErrnoText(m_spoolErrno);
        return false;
    }
    // The usual case: no path can have come twice, so the stored text goes out as it is, without
    // being split into entries.
    if (m_repeated.empty() && m_sharedFolders.empty())
        return readList(write, error);
    // A path listed more than once keeps only its last entry: how many each has comes first.
    std::map<std::string, std::size_t, std::less<>> count;
    if (!forEachListed(
            [&](std::string_view entry) {
                const std::string_view quoted = quotedPathOf(entry);
                // Paths that were flagged, or that lie in a shared folder, are counted. The others
                // cannot repeat and stay out of the map, which keeps it small for a long list.
                if (m_repeated.find(quoted) != m_repeated.end()
                    || m_sharedFolders.find(folderOfQuoted(quoted)) != m_sharedFolders.end())
                    ++count[std::string(quoted)];
                return true;
            },
            error))
        return false;
    std::string out;
    bool first = true;
    const bool ok = forEachListed(
        [&](std::string_view entry) {
            // Each occurrence lowers the path's count, and an entry is dropped while others still
            // follow. With three entries the count goes to 2 and 1, which are skipped, and then to
            // 0, which is written: the last entry has the size and checksum the file ended up
            // with.
            if (const auto at = count.find(quotedPathOf(entry)); at != count.end() && --at->second > 0)
                return true;
            // The separators are made anew, since the entry that was first in the list may be one
            // of those dropped.
            out += first ? "\n" : ",\n";
            first = false;
            out += entry;
            if (out.size() < m_block)
                return true;
            const bool written = write(out);
            out.clear();
            return written;
        },
        error);
    return ok && write(out);
}

// Adds the brackets and reads the list back as JSON, so the entry layout is understood in one way.
// Everything is in memory at once here. The result is empty when the list cannot be had.
std::vector<RecordedOutput> RunRecorder::outputs()
{
    std::string text = "[", error;
    if (!writeOutputs([&text](std::string_view block) { text += block; return true; }, error))
        return {};
    text += "]\n";
    JsonValue list;
    std::vector<RecordedOutput> outputs;
    if (!ParseJson(text, list, error))
        return outputs;
    for (const JsonValue& item : list.items) {
        RecordedOutput& output = outputs.emplace_back();
        if (const JsonValue* path = item.find("path"))
            output.path = path->text;
        if (const JsonValue* size = item.find("size"))
            output.size = static_cast<std::uint64_t>(size->number);
        if (const JsonValue* checksum = item.find("xxh3"))
            output.checksum = checksum->text;
    }
    return outputs;
}

// Under the mutex.
RunRecorder::Input& RunRecorder::inputAt(int index)
{
    const std::size_t at = static_cast<std::size_t>(index);
    // Files may be reported in any order, so the list grows to the position asked for, and at
    // least doubles: position 10 in a list of 10 makes 20. Growing can move the elements, so a
    // returned reference is good just until the next call, under the same hold of the mutex.
    if (at >= m_inputs.size())
        m_inputs.resize(std::max(at + 1, m_inputs.size() * 2));
    return m_inputs[at];
}

void RunRecorder::inputRead(int index, std::uint64_t size, std::uint64_t checksum)
{
    if (index < 0)
        return;
    std::lock_guard lock(m_mutex);
    Input& input = inputAt(index);
    input.read = true;
    // Kept apart from the size at opening. inputsAsOpened() takes the checksum when the two agree,
    // which shows that it covers the whole file.
    input.readSize = size;
    input.checksum = checksum;
}

void RunRecorder::inputOpened(int index, std::uint64_t size, std::int64_t mtimeNs)
{
    if (index < 0)
        return;
    std::lock_guard lock(m_mutex);
    Input& input = inputAt(index);
    // A file may be opened several times in a run; the first look stays, being closest to the
    // state the run began with.
    if (input.opened)
        return;
    input.opened = true;
    input.size = size;
    input.mtimeNs = mtimeNs;
}

std::vector<RecordedInput> RunRecorder::inputsAsOpened(const TaskFileList& files) const
{
    // A path listed more than once is opened first at its first place in the list, and read
    // last at its last. Where each path is first: a table of their keys, open addressing.
    std::vector<std::size_t> table(std::bit_ceil(files.size() * 2 + 2), SIZE_MAX);
    const std::size_t mask = table.size() - 1;
    // Returns the table slot of a path: either the one that holds its first list position, or a
    // free one with `added` set, which the caller then has to fill. The table has more slots than
    // there are files (8 for 3 files), so the probing ends.
    const auto firstOf = [&](const std::string& path, bool& added) -> std::size_t& {
        for (std::size_t i = XXH3_64bits(path.data(), path.size()) & mask;; i = (i + 1) & mask) {
            added = table[i] == SIZE_MAX;
            if (added || files[table[i]] == path)
                return table[i];
        }
    };
    std::vector<RecordedInput> inputs;
    inputs.reserve(files.size());
    std::vector<std::size_t> placeOf(files.size()); // by the list position where a path is first
    std::lock_guard lock(m_mutex);
    const auto seen = [&](std::size_t i) { return i < m_inputs.size() ? &m_inputs[i] : nullptr; };
    std::vector<const Input*> opened;
    opened.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Null for positions beyond the last one reported. The pointers stay valid because the
        // mutex is held and `m_inputs` cannot grow meanwhile.
        const Input* now = seen(i);
        bool added = false;
        std::size_t& first = firstOf(files[i], added);
        if (added) {
            first = i;
            placeOf[i] = inputs.size();
            RecordedInput& input = inputs.emplace_back();
            input.path = files[i];
            opened.push_back(nullptr);
        }
        if (!now)
            continue;
        // Leads from any occurrence of a path to its one entry. For the list A, B, A the third
        // position finds the first as 0 and so updates entry 0, and two inputs come out.
        const std::size_t place = placeOf[first];
        RecordedInput& input = inputs[place];
        if (now->opened && !opened[place]) {
            opened[place] = now;
            input.present = true;
            input.size = now->size;
            input.mtimeNs = now->mtimeNs;
        }
        // Each later complete read replaces the checksum of an earlier one. When the sizes differ,
        // the input was read in part or changed on the way; the checksum then stays as it was, and
        // recordHead() reads the file if it is still empty.
        if (now->read && input.present && now->readSize == input.size) {
            char hex[17];
            ChecksumHex(now->checksum, hex);
            input.checksum = hex;
        }
    }
    // Inputs the run did not open, for instance because it was stopped before them, are looked at
    // now. Their checksum is left to recordHead().
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (!opened[i])
            inputs[i] = LookAtInput(inputs[i].path, false);
    return inputs;
}

std::vector<std::string> RunRecorder::folders() const
{
    std::lock_guard lock(m_mutex);
    return m_folders;
}

const char* FileStateName(FileState state)
{
    switch (state) {
    case FileState::Same:
        return "unchanged";
    case FileState::Changed:
        return "changed";
    case FileState::Missing:
        return "missing";
    case FileState::Link:
        return "replaced by a link";
    }
    return "";
}

namespace {

// The tests go from cheap to costly, and the content is read when the type and size already agree.
// lstat looks at the path itself, so a link put in place of the result is told apart even if it
// leads to an equal file.
FileState outputState(const RecordedOutput& output)
{
    struct stat st {};
    if (::lstat(output.path.c_str(), &st) != 0)
        return FileState::Missing;
    if (S_ISLNK(st.st_mode))
        return FileState::Link;
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != output.size)
        return FileState::Changed;
    std::string checksum, error;
    if (!FileChecksum(output.path, checksum, nullptr, error) || checksum != output.checksum)
        return FileState::Changed;
    return FileState::Same;
}

// An input that was missing then and is missing now counts as unchanged. Unlike a result, an input
// is also compared by its modification time, so one that was merely touched counts as changed
// although its content is the same.
FileState inputState(const RecordedInput& input)
{
    const RecordedInput now = LookAtInput(input.path);
    if (!now.present)
        return input.present ? FileState::Missing : FileState::Same;
    if (!input.present || now.size != input.size || now.mtimeNs != input.mtimeNs || now.checksum != input.checksum)
        return FileState::Changed;
    return FileState::Same;
}

} // namespace

std::vector<VerifyLine> VerifyRun(const RunRecord& record)
{
    std::vector<VerifyLine> lines;
    for (const RecordedInput& input : record.inputs)
        lines.push_back({input.path, true, inputState(input)});
    for (const RecordedOutput& output : record.outputs)
        lines.push_back({output.path, false, outputState(output)});
    return lines;
}

// The inputs that need another run. The records must come with the newest first, as
// ReadTaskRecords() gives them, because the first record that lists a path decides and older ones
// are not consulted.
TaskFileList ChangedInputs(const std::vector<RunRecord>& records, const TaskFileList& files, bool merges)
{
    TaskFileList changed;
    for (const std::string& path : files) {
        const RunRecord* holder = nullptr;
        const RecordedInput* recorded = nullptr;
        for (const RunRecord& record : records) {
            for (const RecordedInput& input : record.inputs)
                if (input.path == path) {
                    holder = &record;
                    recorded = &input;
                    break;
                }
            if (holder)
                break;
        }
        if (!holder) {
            changed.push_back(path);
            continue;
        }
        const RunRecord& record = *holder;
        // An input that was missing in the recorded run has no result yet, so it is taken again
        // even when its state is unchanged.
        bool again = !recorded->present || inputState(*recorded) != FileState::Same;
        const std::string copy = path + ".modify";
        const std::string partFolder = PartFolderOf(path);
        for (const RecordedOutput& output : record.outputs) {
            if (again)
                break;
            const std::size_t slash = output.path.rfind('/');
            // A result belongs to this input when it is its ".modify" copy or lies directly in its
            // folder of parts. For the folder /d/p the result /d/p/1 matches, while /d/p/x/1 does
            // not, as its last slash comes later.
            const bool mine = output.path == copy
                || (!partFolder.empty() && slash != std::string::npos && output.path.compare(0, slash, partFolder) == 0
                    && slash == partFolder.size());
            struct stat st {};
            // A result that is gone has to be made again. One that is there but was edited does
            // not bring its input back.
            again = mine && ::lstat(output.path.c_str(), &st) != 0;
        }
        if (again)
            changed.push_back(path);
    }
    // A merge file is made from all inputs, so one changed input means that every file has to be
    // read again.
    if (merges && !changed.empty())
        return files;
    return changed;
}

// Removes the results that are still as recorded and keeps the others, each with its reason. The
// folders come last, since a folder has to be empty before it can go.
RemoveResult RemoveRunOutputs(const RunRecord& record)
{
    RemoveResult result;
    // The inputs by device and inode, because a result may be the same file as an input under
    // another path, for example through a hard link.
    std::vector<std::pair<dev_t, ino_t>> inputs;
    for (const RecordedInput& input : record.inputs) {
        struct stat st {};
        if (::stat(input.path.c_str(), &st) == 0)
            inputs.emplace_back(st.st_dev, st.st_ino);
    }
    for (const RecordedOutput& output : record.outputs) {
        const FileState state = outputState(output);
        if (state != FileState::Same) {
            result.kept.push_back({output.path, false, state});
            continue;
        }
        struct stat st {};
        if (::lstat(output.path.c_str(), &st) == 0
            && std::find(inputs.begin(), inputs.end(), std::make_pair(st.st_dev, st.st_ino)) != inputs.end()) {
            result.kept.push_back({output.path, true, FileState::Same});
            continue;
        }
        if (::unlink(output.path.c_str()) == 0)
            result.removed.push_back(output.path);
        else
            result.problems.push_back("cannot remove " + Quoted(output.path) + ": " + ErrnoText(errno));
    }
    // The deepest first, so that a folder emptied by removing its subfolder goes too; rmdir
    // removes none that holds anything.
    std::vector<std::string> folders = record.folders;
    // A folder's path is longer than that of the folder around it, so sorting by length puts
    // /a/b/c before /a/b without comparing the paths themselves.
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        struct stat st {};
        // A link that now stands where the run made a folder is not followed and is left in place.
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (::rmdir(folder.c_str()) == 0)
            result.foldersRemoved.push_back(folder);
    }
    return result;
}

RunSummary RecordedRun(const std::string& task, const TaskSettings& settings, const TaskFileList& files,
                       const std::string& dataFolder, int fileCount, RunOptions options, const RunCallbacks& callbacks,
                       std::string& recordPath, std::string& error)
{
    // The list of results waits beside the record, on the same disk.
    const std::string folder = RunRecordFolder(dataFolder, task);
    std::string unmade;
    // If the record's folder cannot be made, the empty name sends the scratch file to the
    // temporary folder. The run still goes ahead, and WriteRunRecord() meets the trouble again and
    // reports it.
    RunRecorder recorder(makeFolders(folder, unmade) ? folder : std::string());
    // `options` is this function's own copy, so the caller's sink setting is untouched. The
    // recorder outlives the run that reports to it.
    options.sink = &recorder;
    const std::string started = RecordTimeNow();
    // The inputs as the run opened them: no look at each before the run.
    RunSummary summary = RunTaskFiles(settings, files, dataFolder, fileCount, options, callbacks);
    const RunRecord record = recordHead(task, started, settings, options, summary, recorder.inputsAsOpened(files),
                                        recorder);
    // The run's results stand even when the record cannot be written; the failure is counted as
    // one more problem, with its reason in `error`.
    if (!WriteRunRecord(dataFolder, record, recordPath, error, &recorder))
        ++summary.problems;
    return summary;
}

bool ReadTaskRecords(const std::string& dataFolder, const std::string& task, std::vector<RunRecord>& records,
                     std::string& error)
{
    const std::vector<std::string> paths = ListRunRecords(dataFolder, task);
    records.assign(paths.size(), RunRecord());
    // The paths come with the oldest first and are filled in from the end: of three, records[0] is
    // read from paths[2]. One record that cannot be read fails the whole call, with `error` naming
    // it.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!ReadRunRecord(paths[paths.size() - 1 - i], records[i], error))
            return false;
    return true;
}

bool InputsToRunAgain(const std::string& dataFolder, const std::string& task, const TaskSettings& settings,
                      const TaskFileList& files, TaskFileList& again, bool& hadRecords, std::string& error)
{
    std::vector<RunRecord> records;
    if (!ReadTaskRecords(dataFolder, task, records, error))
        return false;
    hadRecords = !records.empty();
    const bool merges = settings.pageCode == "6" && settings.divideMergeCode == "5";
    // Without any record nothing is known to be done, so all files are taken. `hadRecords` lets
    // the caller tell that case from one where every input changed.
    again = hadRecords ? ChangedInputs(records, files, merges) : files;
    return true;
}

std::string RunListLine(const RunRecord& record, const std::string& path)
{
    return record.started + "\t" + std::to_string(record.files) + " files\t" + std::to_string(record.problems)
        + " problems\t" + std::to_string(record.outputs.size()) + " results" + (record.stopped ? "\tstopped" : "")
        + "\t" + path;
}

// One line for each file that is no longer as recorded, then a closing line with the totals, which
// is there even when nothing changed. `changed` is set anew and does not add to what the caller
// had in it.
std::vector<std::string> VerifyReport(const RunRecord& record, int& changed)
{
    std::vector<std::string> lines;
    changed = 0;
    for (const VerifyLine& line : VerifyRun(record)) {
        if (line.state == FileState::Same)
            continue;
        ++changed;
        lines.push_back(std::string(line.isInput ? "input " : "result ") + FileStateName(line.state) + ": " + line.path);
    }
    lines.push_back(std::to_string(record.inputs.size()) + " inputs and " + std::to_string(record.outputs.size())
                    + " results recorded, " + std::to_string(changed) + " no longer as recorded");
    return lines;
}

// Lists what was removed and what was kept. The failures in result.problems are not among the
// lines, so a caller that wants them shown has to do that itself.
std::vector<std::string> RemoveReport(const RemoveResult& result)
{
    std::vector<std::string> lines;
    for (const std::string& path : result.removed)
        lines.push_back("removed: " + path);
    for (const std::string& folder : result.foldersRemoved)
        lines.push_back("removed folder: " + folder);
    for (const VerifyLine& kept : result.kept)
        lines.push_back(std::string("kept, ") + (kept.isInput ? "it is one of the inputs" : FileStateName(kept.state))
                        + ": " + kept.path);
    return lines;
}

} // namespace qm
