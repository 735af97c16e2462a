/*
 * Decides from the path alone how a file is to be presented, and turns HTML into a tag-free copy
 * on disk. HtmlToText reads the source in blocks and passes each through one HtmlStripper, whose
 * flags carry an open tag or a split CR LF over the block edge, and writes the result before it
 * reads on. TempHtmlFilePath yields a path for such a copy and makes its folder, but not the file
 * itself. File errors come back as text in `error`.
 */
#include "viewer/viewfile.h"

#include "base/ascii.h"
#include "base/fileio.h"
#include "base/filetypes.h"
#include "base/message.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm {
namespace {

// A folder we may keep the scratch file in: a real folder (not a link), ours, closed to others.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder fails the S_ISDIR test here; stat
    // would report the folder behind it.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

bool IsNonTextPath(std::string_view path)
{
    const FileType* type = FileTypeOf(path);
    // An extension with no known type gives null and counts as text, so such a file is not merely
    // described.
    return type && !type->text;
}

bool IsHtmlPath(std::string_view path)
{
    return ContainsNoCase(path, kHtmlSuffix);
}

std::string NonTextDescription(std::string_view path, std::string_view remark)
{
    std::string text = "File name: ";
    text += path;
    text += "\n\nremark: ";
    text += remark;
    return text;
}

void HtmlStripper::feed(std::string_view input, std::string& out)
{
    // Fed "a<b\r" and then "\nc>d", this gives "a\r\nd": the line end inside the tag is kept, and
    // the LF that opens the second block is skipped.
    for (char c : input) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (c == '\n')
                continue;   // the LF of a CR LF already ended the line
        }
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            m_lineOpen = false;
            m_pendingCr = c == '\r';
            continue;
        }
        // Set for dropped characters too, so a last line holding just a tag still gets its line
        // end from finish().
        m_lineOpen = true;
        if (c == '<')
            m_inTag = true;
        else if (c == '>')
            m_inTag = false;
        else if (!m_inTag)
            out += c;
    }
}

void HtmlStripper::finish(std::string& out)
{
    if (m_lineOpen)
        out += "\r\n";
    m_lineOpen = false;
    m_pendingCr = false;
}

bool HtmlToText(const std::string& source, const std::string& target, std::string& error)
{
    // The source is opened first, so one that cannot be read leaves an existing target
    // untruncated.
    const int in = OpenRegularFile(source, error);
    if (in < 0)
        return false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // The message is built before `in` is closed, because close may change errno.
        error = "cannot write " + Quoted(target) + ": " + ErrnoText(errno);
        ::close(in);
        return false;
    }
    struct stat st {};
    if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot write " + Quoted(target) + ": it is not a plain file";
        ::close(in);
        ::close(out);
        return false;
    }

    HtmlStripper stripper;
    std::vector<char> buf(1 << 16);
    std::string stripped;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot read " + Quoted(source) + ": " + ErrnoText(errno);
            ok = false;
            break;
        }
        stripped.clear();
        // End of file still goes through the write below, since finish() may have a last line end
        // to add.
        if (got == 0)
            stripper.finish(stripped);
        else
            stripper.feed(std::string_view(buf.data(), static_cast<std::size_t>(got)), stripped);
        if (!WriteAll(out, stripped)) {
            error = "cannot write " + Quoted(target) + ": " + ErrnoText(errno);
            ok = false;
            break;
        }
        if (got == 0)
            break;
    }
    ::close(in);
    // close can report a write error that came late, so its result counts; `ok` keeps an earlier
    // message from being replaced.
    if (::close(out) != 0 && ok) {
        error = "cannot write " + Quoted(target) + ": " + ErrnoText(errno);
        ok = false;
    }
    return ok;
}

std::string TempHtmlFilePath(std::string tempFolder, std::string& error)
{
    if (tempFolder.empty()) {
        const char* env = std::getenv("TMPDIR");
        tempFolder = (env && *env) ? env : "/tmp";
    }
    // "/tmp//" becomes "/tmp", while a lone "/" stays.
    while (tempFolder.size() > 1 && tempFolder.back() == '/')
        tempFolder.pop_back();

    // The usual place, one per user; if another user or a link holds that name, a fresh folder
    // of our own is made instead.
    std::string folder = tempFolder + "/quillmere-" + std::to_string(::getuid());
    // EEXIST is no failure, as an earlier run may have made the folder; isPrivateFolder then
    // decides whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + Quoted(folder) + ": " + ErrnoText(errno);
        return {};
    }
    if (!isPrivateFolder(folder)) {
        std::string pattern = tempFolder + "/quillmere-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            error = "cannot make a private folder in " + Quoted(tempFolder) + ": " + ErrnoText(errno);
            return {};
        }
        folder = name.data();
    }
    return folder + "/zendaloft.tmp";
}

std::string FormatThousands(std::int64_t value, std::string_view separator)
{
    // The sign is set aside so that it is not counted as a digit; otherwise -123 would come out as
    // "-,123".
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // For 1234567 a separator goes in before i = 1 and i = 4, where 6 and 3 digits remain:
        // "1,234,567". The test i > 0 keeps one from leading "123".
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string CursorPanelText(std::int64_t row, std::int64_t column, std::string_view separator)
{
    return "row: " + FormatThousands(row, separator) + "  column:" + FormatThousands(column, separator);
}

} // namespace qm
