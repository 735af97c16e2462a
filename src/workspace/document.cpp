/*
 * Turns a TaskTree into the text of a task file and back, and tracks which file the tree belongs
 * to. Writing numbers the nodes in display order and stores the parent's number with each one.
 * Reading adds nodes in record order to a cleared tree, so a record's number equals its node's
 * Index and the parent is found by that index. SaveDocument formats the whole text before it
 * writes. Both loads set the title first, then read, and withdraw the title if a record is
 * malformed.
 */
#include "workspace/document.h"

#include "base/fileio.h"
#include "base/message.h"
#include "workspace/paths.h"

#include <limits>

namespace qm {

// --- state ---------------------------------------------------------------------------------

std::string DocumentState::caption() const
{
    std::string c(kUntitledCaption);
    if (HasDocumentPath)
        c += " - " + DocumentPath;
    return c;
}

// RelativeBase has to match DocumentPath, because SaveDocument shortens links against it while a
// load resolves them against the folder of the file.
void DocumentState::setTitled(const std::string& path)
{
    DocumentPath = path;
    HasDocumentPath = true;
    RelativeBase = GetFilePath(path);
}

// DocumentChanged stays as it was, so NewDocument calls markSaved as well. With HasDocumentPath
// false, SaveDocument refuses to write.
void DocumentState::setUntitled()
{
    DocumentPath.clear();
    HasDocumentPath = false;
    RelativeBase.clear();
}

TaskNode* AddFirstTask(TaskTree& tree)
{
    return tree.addTopLevel(std::string(kFirstTaskText), kGroupImage, kGroupSelectedImage);
}

TaskNode* NewDocument(TaskTree& tree, DocumentState& state)
{
    // Clearing, adding and selecting share one reset, so observers hear a single pair of
    // notifications and do not meet the empty tree in between.
    tree.beginReset();
    tree.clear();
    TaskNode* first = AddFirstTask(tree);
    tree.select(first);
    tree.endReset();
    state.setUntitled();
    state.markSaved();
    return first;
}

// --- writing -------------------------------------------------------------------------------

std::string FNtoSave(std::string_view path, std::string_view relativeBase)
{
    // A path equal to the base is kept whole, since its remainder would be empty and ReadDocument
    // takes an empty path as no link. The base ends in a separator, so a match stops at a folder
    // boundary: with "/w/", "/w/a.txt" becomes "a.txt" while "/work/a.txt" is unchanged.
    if (relativeBase.empty() || path.size() <= relativeBase.size() || path.substr(0, relativeBase.size()) != relativeBase)
        return std::string(path);
    const std::string_view rest = path.substr(relativeBase.size());
    // A remainder that a reader would take as absolute ("a:b.txt") must keep its folder.
    if (IsAbsoluteStoredPath(rest))
        return std::string(path);
    return std::string(rest);
}

namespace {

void appendQuoted(std::string& out, std::string_view field)
{
    out += '"';
    for (char c : field) {
        // A quote is doubled so that FieldReader::read does not take it for the closing one: a"b
        // is written as "a""b". Commas and line breaks need no escape inside the quotes.
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

std::optional<std::string> FormatDocument(TaskTree& tree, std::string_view relativeBase, std::string& error)
{
    // Tested before any key is touched, so a refused tree is unchanged. ReadDocument applies the
    // same limit.
    if (tree.count() > kMaxDocumentNodes) {
        error = "The task document holds " + std::to_string(tree.count()) + " nodes; a task file can hold at most " +
                std::to_string(kMaxDocumentNodes) + ". Delete some nodes and save again.";
        return std::nullopt;
    }
    for (TaskNode* n : tree.nodesInDisplayOrder())
        tree.setKey(n, {});
    if (tree.empty())
        AddFirstTask(tree);

    std::string out;
    int keyCounter = 0;
    // Display order puts parents before their children, so the parent's Key already holds this
    // run's number. A task with two files followed by a second task gives the parent fields "K 0",
    // "K 1", "K 1", "K 0", and the second task becomes "K 4".
    for (TaskNode* n : tree.nodesInDisplayOrder()) {
        ++keyCounter;
        tree.setKey(n, "K " + std::to_string(keyCounter));
        appendQuoted(out, n->parent() ? std::string_view(n->parent()->Key()) : std::string_view("K 0"));
        out += ',';
        appendQuoted(out, n->Text());
        out += ',';
        // The \xFF separator is written even for a node without a link; ReadDocument then finds an
        // empty path after it and sets no tag.
        appendQuoted(out, LinkRemark(*n) + '\xFF' + FNtoSave(LinkPath(*n), relativeBase));
        out += "\r\n";
    }
    return out;
}

bool SaveDocument(TaskTree& tree, DocumentState& state, std::string& error)
{
    if (!state.HasDocumentPath || state.DocumentPath.empty()) {
        error = "The task document has no file name yet.";
        return false;
    }
    // Links are shortened in the text only, not in the tree, so a save into another folder works
    // them out afresh against the new base. The new keys, and a first task added to an empty tree,
    // remain even if the write then fails.
    const std::optional<std::string> text = FormatDocument(tree, state.RelativeBase, error);
    if (!text)
        return false;
    if (!WriteFileAtomically(state.DocumentPath, *text, error))
        return false;
    state.markSaved();
    return true;
}

// --- reading -------------------------------------------------------------------------------

namespace {

// Comma is the zero value, so an end initialised with {} counts as Comma until read() sets it. The
// order of the checks in ReadDocument depends on this.
enum class FieldEnd { Comma, LineEnd, End };

// Reads comma-separated, optionally double-quoted fields. A quoted field runs to its closing quote
// (two quotes inside stand for one) and may hold commas and line breaks; an unquoted one ends at
// the next comma or line end, without surrounding blanks.
class FieldReader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit FieldReader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Moves m_pos only past lines that prove blank; a line with content keeps its leading blanks
    // for read(). Blank lines therefore never count as records, and trailing ones do not start
    // another.
    void skipBlankLines()
    {
        while (!atEnd()) {
            std::size_t p = m_pos;
            while (p < m_text.size() && isBlank(m_text[p]))
                ++p;
            if (p < m_text.size() && !isLineEnd(m_text[p]))
                return;
            m_pos = p;
            skipLineEnd();
        }
    }

    bool read(std::string& field, FieldEnd& end, std::string& error)
    {
        field.clear();
        skipBlanks();
        if (!atEnd() && m_text[m_pos] == '"') {
            ++m_pos;
            for (;;) {
                const std::size_t q = m_text.find('"', m_pos);
                if (q == std::string_view::npos) {
                    error = "a quoted field has no closing quote";
                    return false;
                }
                field.append(m_text.substr(m_pos, q - m_pos));
                m_pos = q + 1;
                // For "a""b", the first pass appends a and finds a second quote here, so one quote
                // is added and the search goes on; the next pass appends b and stops.
                if (!atEnd() && m_text[m_pos] == '"') {
                    field += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            // Anything between the closing quote and the delimiter is ignored.
            while (!atEnd() && m_text[m_pos] != ',' && !isLineEnd(m_text[m_pos]))
                ++m_pos;
        } else {
            const std::size_t start = m_pos;
            while (!atEnd() && m_text[m_pos] != ',' && !isLineEnd(m_text[m_pos]))
                ++m_pos;
            std::string_view raw = m_text.substr(start, m_pos - start);
            while (!raw.empty() && isBlank(raw.back()))
                raw.remove_suffix(1);
            field.assign(raw);
        }
        // A comma at the very end of the text still reports Comma, and the next read() gives an
        // empty field with End. A last record "K 0","x", thus has its three fields.
        if (atEnd()) {
            end = FieldEnd::End;
        } else if (m_text[m_pos] == ',') {
            end = FieldEnd::Comma;
            ++m_pos;
        } else {
            end = FieldEnd::LineEnd;
            skipLineEnd();
        }
        return true;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    // Expects m_pos on a line end or at the end of the text. CR LF is passed as one line end; a
    // lone CR or LF counts too.
    void skipLineEnd()
    {
        if (atEnd())
            return;
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            m_pos += 2;
        else
            ++m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The parent number: the numeric value of the field after its first character ("K 12" -> 12),
// 0 when no number follows. Out-of-range values come back as -1, which names no node.
long parentNumber(std::string_view field)
{
    // The field must not be empty, as substr(1) would throw; ReadDocument rejects that case first.
    // The first character is dropped unchecked, so "12" gives 2.
    std::string_view s = field.substr(1);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    // Text after the digits is ignored: "K 3x" gives 3. "K -0" gives 0, the top level, while "K
    // -2" gives -1.
    return negative && value != 0 ? -1 : value;
}

} // namespace

ReadResult ReadDocument(TaskTree& tree, std::string_view text, std::string_view documentFolder)
{
    ReadResult result;
    // The loop below is left by break, not return, so that endReset still runs after a malformed
    // record.
    tree.beginReset();
    tree.clear();

    FieldReader reader(WithoutByteOrderMark(text));
    std::string parentField, textField, linkField;
    auto fail = [&](const std::string& why) {
        result.complete = false;
        // The records already added are counted, so after two good ones the failure is reported as
        // record 3.
        result.failedRecord = result.records + 1;
        result.error = "record " + std::to_string(result.failedRecord) + ": " + why;
    };

    for (;;) {
        reader.skipBlankLines();
        if (reader.atEnd())
            break;
        FieldEnd end1{}, end2{}, end3{};
        std::string why;
        if (!reader.read(parentField, end1, why) || (end1 == FieldEnd::Comma && !reader.read(textField, end2, why)) ||
            (end1 == FieldEnd::Comma && end2 == FieldEnd::Comma && !reader.read(linkField, end3, why))) {
            fail(why);
            break;
        }
        // Must come before the next check: a record with two fields leaves end3 at its initial
        // Comma and would be reported as having too many.
        if (end1 != FieldEnd::Comma || end2 != FieldEnd::Comma) {
            fail("it has fewer than three fields");
            break;
        }
        if (end3 == FieldEnd::Comma) {
            fail("it has more than three fields");
            break;
        }
        if (parentField.empty()) {
            fail("its parent field is empty");
            break;
        }
        const long parentNo = parentNumber(parentField);
        TaskNode* parent = nullptr;
        if (parentNo != 0) {
            // A negative number becomes 0, which matches no node since indexes start at 1. Only
            // nodes already added can be found, so a fifth record naming "K 5" or "K 9" fails and
            // no cycle can arise.
            parent = tree.nodeByIndex(parentNo > 0 ? static_cast<int>(parentNo) : 0);
            if (!parent) {
                fail("its parent " + Quoted(parentField) + " is not an earlier record");
                break;
            }
        }
        if (tree.count() >= kMaxDocumentNodes) {
            fail("a task document holds at most " + std::to_string(kMaxDocumentNodes) + " records");
            break;
        }

        // The first \xFF divides remark from path; without one, the whole field is the path.
        const std::size_t mark = linkField.find('\xFF');
        const std::string_view remark =
            mark == std::string::npos ? std::string_view() : std::string_view(linkField).substr(0, mark);
        const std::string_view stored =
            mark == std::string::npos ? std::string_view(linkField) : std::string_view(linkField).substr(mark + 1);

        TaskNode* node = parent ? tree.addLastChild(parent, textField, Imagen(stored), 0)
                                : tree.addTopLevel(textField, Imagen(stored), 0);
        if (parent)
            tree.applyGroupImages(parent);
        if (!stored.empty()) {
            // The NUL goes in even when the remark is empty, giving the form that LinkPath and
            // LinkRemark split. The folder is joined as it stands and so needs its separator:
            // "/w/" and "a.txt" give "/w/a.txt".
            std::string tag(remark);
            tag += '\0';
            if (IsAbsoluteStoredPath(stored))
                tag += stored;
            else
                tag.append(documentFolder).append(stored);
            tree.setTag(node, std::move(tag));
        }
        ++result.records;
        if (end3 == FieldEnd::End)
            break;
    }
    tree.endReset();
    return result;
}

namespace {

// The end of every load: never an empty tree, the first node expanded and selected.
TaskNode* finishLoad(TaskTree& tree)
{
    if (tree.empty())
        AddFirstTask(tree);
    // Index 1 is the first record's node, or the first task just added. It is top-level, because a
    // first record has no earlier one to name as parent.
    TaskNode* first = tree.nodeByIndex(1);
    tree.setExpanded(first, true);
    tree.select(first);
    return first;
}

std::string stoppedMessage(const std::string& path, const ReadResult& r)
{
    // r.error already starts with the record number, so the text reads "could not be read past
    // record 3: ...".
    return "The task file " + Quoted(path) + " could not be read past " + r.error + ". The " +
           std::to_string(r.records) + " records before it were loaded; the document is untitled now, so that " +
           "saving cannot overwrite the file with the part that was read.";
}

// Reads the opened file's text into the tree; a file that stops early leaves the document
// untitled, with the message saying why.
void readDocumentInto(TaskTree& tree, DocumentState& state, const std::string& path, const std::string& data,
                      const std::string& base, LoadOutcome& out)
{
    // Has to run before setUntitled: CommandLineLoad passes state.RelativeBase itself as base, and
    // setUntitled empties it.
    const ReadResult r = ReadDocument(tree, data, base);
    out.complete = r.complete;
    if (!r.complete) {
        state.setUntitled();
        out.message = stoppedMessage(path, r);
    }
    out.selectNode = finishLoad(tree);
}

} // namespace

LoadOutcome Loadfile(TaskTree& tree, DocumentState& state, const std::string& path)
{
    LoadOutcome out;
    std::string data, error;
    if (!ReadWholeFile(path, data, error)) {
        out.message = "The task file could not be opened: " + error;
        return out;
    }
    out.opened = true;
    // The title is set before reading so that readDocumentInto can withdraw it; the other order
    // would give a partly read document its file name back.
    state.setTitled(path);
    state.markSaved();
    const std::string folder = GetFilePath(path);
    out.BOIPath = folder;
    out.DataPath = folder;
    out.addToRecentFiles = true;

    readDocumentInto(tree, state, path, data, folder, out);
    return out;
}

LoadOutcome CommandLineLoad(TaskTree& tree, DocumentState& state, const std::string& path)
{
    LoadOutcome out;
    std::string data, error;
    if (path.empty() || !ReadWholeFile(path, data, error)) {
        state.setUntitled();
        if (!path.empty())
            out.message = "The task file could not be opened: " + error;
        return out;
    }
    out.opened = true;
    state.setTitled(path);
    // A path without a separator has no folder part, and BOIPath then stays unset.
    if (!state.RelativeBase.empty())
        out.BOIPath = state.RelativeBase;

    readDocumentInto(tree, state, path, data, state.RelativeBase, out);
    return out;
}

} // namespace qm
