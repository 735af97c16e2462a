// Whole-file reading and safe whole-file replacement, for the program's own small files
// (task documents, settings files, file lists). Streaming line I/O for inputs is in
// engine/lineio.h.
#pragma once

#include <string>
#include <sys/stat.h>
#include <string_view>

namespace qm {

// What `path` names when it is not a regular file, following links: "a named pipe", "a folder",
// "a character device", "a block device", "a socket" (or "not a regular file" for anything
// else). Empty for a regular file and for a path that names nothing.
std::string NonRegularKind(const std::string& path);

// Opens `path` for reading when it is a regular file, and returns the descriptor; -1 with
// `error` naming the file otherwise. A named pipe, a device or a socket is never opened (reading
// one could wait for ever, or take data meant for someone else); the open itself is made with
// O_NONBLOCK, so a file swapped for one of them in between cannot hold the caller either.
int OpenRegularFile(const std::string& path, std::string& error);
// The same, with what fstat(2) says of the opened file in `opened`. With `lookedAt` the caller
// has just seen a regular file at `path` and it is not looked at again before the open (the
// look after it stays).
int OpenRegularFile(const std::string& path, std::string& error, struct stat& opened, bool lookedAt = false);

// Reads the whole file into `data`. Only a regular file is read (OpenRegularFile). On failure
// returns false and sets `error` to a message that names the file.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error);

// Replaces `path` with `data` through an AtomicFile that takes the name only after every write,
// the sync to disk and the close succeeded, so that a crash or a full disk never leaves a
// half-written file. A symbolic link at `path` is followed: the file it points to is replaced
// that way and the link stays. (Outputs of a run use LineWriter, which replaces links.)
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error);

// The text without the UTF-8 byte-order mark that may open it (an editor on Windows may add one).
inline std::string_view WithoutByteOrderMark(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// Splits text into lines ending at CR LF, a lone CR or a lone LF (the rule for the program's own
// files). A last line without a line end still counts; nothing after the last line end does. A
// UTF-8 byte-order mark that opens the text (an editor on Windows may add one) is not part of
// the first line.
template <typename Fn>
void ForEachOwnFileLine(std::string_view text, Fn&& fn)
{
    text = WithoutByteOrderMark(text);
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t i = start;
        while (i < n && text[i] != '\r' && text[i] != '\n')
            ++i;
        fn(text.substr(start, i - start));
        if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            i += 2;
        else if (i < n)
            ++i;
        start = i;
    }
}

// Writes all of `data` to `fd`, retrying short and interrupted writes. False with errno set on
// the first failing write.
bool WriteAll(int fd, std::string_view data);

// Describes errno as text: "No such file or directory".
std::string ErrnoText(int err);

} // namespace qm
