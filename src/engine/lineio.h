// Streaming line input and output for the files a task reads and writes.
//
// Line ends: with LineEnds::CrLf input lines end at CR LF or at a lone CR, a lone LF stays
// inside its line, and every written line is followed by CR LF. With LineEnds::Lf an LF ends a
// line as well and lines are written with LF. LineEnds::Auto takes each file as it is: a file
// whose first line end is a lone LF is read and written as with Lf, any other file (a file
// without any line end included) as with CrLf. Bytes are kept exactly. Both sides work through
// one large buffer, so memory stays flat whatever a file's size.
//
// A line longer than the buffer: a reader told to stream such lines hands out its first bytes
// (its head) and then the rest piece by piece, so that a treatment that needs no whole line
// (copying it, dropping it, treating columns near its start) works in the buffer's memory.
// Otherwise, and for a treatment that asks for it whole, the buffer grows to hold it up to the
// line limit; a longer line fails the reading with "line N is longer than the limit of X MB".
//
// Encodings: a file is read in the encoding the reader is given (its lines are that encoding's
// bytes, handed out as they are), unless it opens with a byte-order mark: a UTF-8 mark makes it
// UTF-8, a UTF-16 one makes it UTF-16, which is read as UTF-8 (converted through iconv) and
// written back as UTF-16. The mark is not part of the first line; a writer given the file's
// TextForm puts it back in front of its output.
//
// Outputs are written through an AtomicFile and take their name only when every write and the
// close succeeded: a failed or abandoned output never leaves a half-written file that looks
// complete, and a link planted at the destination is replaced, never written through.
#pragma once

#include "base/atomicfile.h"
#include "base/simd.h"
#include "engine/outputsink.h"
#include "base/encoding.h"
#include "engine/textform.h"

#include "engine/checksum.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qm {

class LineWriter;

// Looks on while a run reads its inputs: asked before every read whether to go on, and told how
// many bytes each read brought. A reader whose watch says stop fails as on a read error (with
// stopped() true), so the treatment in hand drops its unfinished output as it would then.
class ReadWatch {
public:
    virtual ~ReadWatch() = default;
    virtual bool goOn() = 0;
    virtual void read(std::size_t bytes) = 0;
    // The input in hand will be read `passes` times over (a divide that reads it once to measure
    // it, or once per group of parts), so that a share of it can be told from the bytes read.
    virtual void expectPasses(std::int64_t passes) {}
    // The bytes of one read, from `offset` in the file (a watch that wants them, to checksum
    // the input as it streams past).
    virtual void readData(std::uint64_t offset, const char* data, std::size_t size) {}
    // The input was opened: its size and modification time (nanoseconds since 1970) then.
    virtual void opened(std::uint64_t size, std::int64_t mtimeNs) {}
};

class LineReader {
public:
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;
    // The longest line held whole unless the reader is told otherwise.
    static constexpr std::size_t kDefaultLineLimit = std::size_t(256) << 20;

    // Reads files as they stand: CR LF lines (LF ends lines too with `unixLines`), UTF-8, no
    // byte-order mark looked for.
    explicit LineReader(bool unixLines = false, std::size_t bufferSize = kDefaultBufferSize);
    // Reads files by `lineEnds`, in `encoding` unless a file's byte-order mark says otherwise.
    explicit LineReader(LineEnds lineEnds, const TextEncoding& encoding = Utf8Encoding(),
                        std::size_t bufferSize = kDefaultBufferSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a file for reading and finds its form (its byte-order mark, and its line ends when
    // they are taken as the file has them); a folder or an unreadable file fails with a message
    // naming it.
    // With `lookedAt` the caller has just seen a regular file at `path` (OpenRegularFile's).
    bool open(const std::string& path, std::string& error, bool lookedAt = false);
    // The type and permission bits of the open file (st_mode), 0 when none is open.
    mode_t mode() const { return m_mode; }
    // The open file's form.
    const TextForm& form() const { return m_form; }
    // Reads the `size` bytes at `data` (which must stay as they are while read) as a file of
    // their own in `form`: a piece of a larger file, cut where a line starts, read on a thread
    // of its own. No byte-order mark is looked for; the reader's watch sees them as read.
    void openPiece(const char* data, std::size_t size, const TextForm& form, std::int64_t rowsBefore = 0,
                   const std::string& path = {});
    // The file open, for messages (a piece's: the file it was cut from).
    const std::string& path() const { return m_path; }
    // The rows before the first line read: those of the file before the piece (0 for a file).
    std::int64_t rowsBefore() const { return m_rowsBefore; }
    // The open file's descriptor (-1 for none or a piece), and the bytes of its byte-order mark,
    // for whoever reads its pieces.
    int fd() const { return m_fd; }
    std::size_t markLength() const { return m_markLength; }
    // Starts again from the first line of the same file (divide by column reads its input twice).
    bool rewind(std::string& error);
    void close();

    // Hands out the next line without its line end. The view stays valid until the next call.
    // Returns false at the end of the file or on a read error (then failed() is true).
    bool next(std::string_view& line)
    {
        // The common cases inline: a CR LF ending a line that lies wholly in the buffer, or with
        // LF line ends an LF with no CR before it.
        if (m_begin < m_end) {
            const char* data = m_buffer.get();
            if (!m_unixLines) {
                const void* cr = std::memchr(data + m_begin, '\r', m_end - m_begin);
                if (cr) {
                    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
                    if (at + 1 < m_end && data[at + 1] == '\n') {
                        line = std::string_view(data + m_begin, at - m_begin);
                        m_begin = at + 2;
                        ++m_lines;
                        return true;
                    }
                }
            } else if (const void* lf = std::memchr(data + m_begin, '\n', m_end - m_begin)) {
                const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
                if (!m_crKnown || m_crAt < m_begin)
                    findNextCr();
                if (at < m_crAt) {
                    line = std::string_view(data + m_begin, at - m_begin);
                    m_begin = at + 1;
                    ++m_lines;
                    return true;
                }
            }
        }
        return nextSlow(line);
    }

    // The longest line (in bytes, without its line end) held whole; a longer one fails the
    // reading instead (see error()).
    void setLineLimit(std::size_t bytes) { m_lineLimit = bytes; }
    std::size_t lineLimit() const { return m_lineLimit; }
    // With `stream`, next() hands out a line longer than the buffer as its head: longLine() is
    // then true until the rest of it was taken by nextPiece() (or by holdLine(), or skipped).
    void streamLongLines(bool stream) { m_streamLong = stream; }
    bool longLine() const { return m_long; }
    // The next piece of the long line in hand (none empty but the last, which may be); after the
    // last piece, whose line end is then read, longLine() is false. False on a read error.
    bool nextPiece(std::string_view& piece);
    // Reads the rest of the long line in hand without handing it out. False on a read error.
    bool skipLine();
    // The whole long line in hand, held in the buffer up to the line limit; the view stays valid
    // until the next call. False when the line is longer than the limit, or on a read error.
    bool holdLine(std::string_view& line);
    // Lines handed out since the file was opened (a long line counts from its head).
    std::int64_t lines() const { return m_lines; }

    // Blocks: many whole lines in one piece, for a treatment that works on many lines at once
    // (copying, replacing, walking lines 64 bytes a step). A block is a run of lines, each with
    // its line end, that end exactly as a LineWriter ends its lines, CR LF (LF with the Unix
    // option), and hold no other CR: every CR (every LF) in a block ends a line, so writing a
    // block as it stands gives the bytes its lines would give written one by one. The block
    // lies in the reader's buffer and stays valid until the next call on the reader.
    //
    // The reader never looks at bytes it has handed out again: the holder of a std::span<char>
    // block may change any byte of it where it stands (and nothing outside it) without changing
    // how the lines after it are read.
    //
    // When the unread bytes are only the start of a line, it reads on first. Returns false,
    // handing out nothing, when the next line is not such a line or still is not wholly read:
    // next() then takes it. At most `maxLines` lines are handed out; `lineCount`, when given,
    // receives their number.
    bool nextBlock(std::string_view& block, std::size_t maxLines = SIZE_MAX, std::size_t* lineCount = nullptr);
    bool nextBlock(std::span<char>& block, std::size_t maxLines = SIZE_MAX, std::size_t* lineCount = nullptr);

    // Whether another line follows (reads ahead when needed); false at the end or on an error.
    bool more() { return m_begin < m_end || (fill() && m_begin < m_end); }

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Reading failed because the watch said stop.
    bool stopped() const { return m_stopped; }

    // The watch of every later read (null: none); it must outlive the reader's reading.
    void setWatch(ReadWatch* watch) { m_watch = watch; }
    ReadWatch* watch() const { return m_watch; }

    // Tests replace the system's read to hand a file over in pieces of their choosing.
    using ReadFunction = ssize_t (*)(int fd, void* data, std::size_t size);
    static void setReadFunctionForTesting(ReadFunction fn);

private:
    // Nothing read yet, the next read at `fileOffset` and rows counted from there.
    void startReading(std::uint64_t fileOffset);
    bool nextSlow(std::string_view& line, bool hold = false);
    bool tooLong();
    void findNextCr();
    bool fill();
    bool fillDecoded();
    bool readRaw(char* to, std::size_t room, std::size_t& got);
    bool findForm();
    bool scanAheadForLineEnd(bool& lf);
    bool findLineEnd(std::size_t from, std::size_t& end, std::size_t& endLength);
    std::size_t wholeLinesEnd(std::size_t maxLines, std::size_t& lines, bool& incomplete) const;
    bool takeBlock(std::size_t maxLines, std::size_t* lineCount, std::size_t& from, std::size_t& to);

    bool m_unixLines; // the line rule of the open file
    LineEnds m_lineEnds;
    const TextEncoding* m_encoding;
    bool m_marks = true; // a byte-order mark is looked for
    TextForm m_form;
    std::size_t m_markLength = 0; // bytes of the open file's byte-order mark
    // A UTF-16 file: its bytes are read into m_raw and converted into the buffer.
    std::unique_ptr<Utf16Decoder> m_decoder;
    std::unique_ptr<char[]> m_raw;
    std::size_t m_rawUsed = 0;
    bool m_rawEof = false;
    std::unique_ptr<char[]> m_buffer; // not cleared on purpose: only bytes read are looked at
    std::size_t m_capacity = 0;
    std::size_t m_initialCapacity = 0;
    std::size_t m_begin = 0; // first byte not yet handed out
    std::size_t m_end = 0;   // one past the last byte read
    bool m_eof = false;
    // With Unix line ends: the first LF at or after m_lfFrom is at m_lfAt (none before m_lfTo
    // when m_lfAt is -1).
    bool m_lfValid = false;
    std::size_t m_lfFrom = 0, m_lfAt = 0, m_lfTo = 0;
    // With LF line ends: the first CR at or after the line in hand is at m_crAt (m_end when
    // none was read), so that a file without CR is searched for one once per read.
    bool m_crKnown = false;
    std::size_t m_crAt = 0;
    int m_fd = -1;
    const char* m_piece = nullptr; // a piece's bytes, read in place of a file's
    std::size_t m_pieceSize = 0;
    std::int64_t m_rowsBefore = 0;
    mode_t m_mode = 0;
    bool m_stopped = false;
    std::size_t m_lineLimit = kDefaultLineLimit;
    bool m_streamLong = false;
    bool m_holding = false;      // the line in hand is to be held whole: the buffer may grow
    bool m_long = false;         // a long line is in hand: its bytes from m_begin on
    std::size_t m_pieceAt = 0;   // the first byte of the long line in hand not handed out
    std::int64_t m_lines = 0;
    std::uint64_t m_fileOffset = 0; // of the next byte read
    // The file's size when it was opened (0: not known), and whether a short read ended there:
    // then the end is known without another read(2), which for a small file halves its reads.
    std::uint64_t m_openedSize = 0;
    bool m_endReached = false;
    ReadWatch* m_watch = nullptr;
    std::string m_path;
    std::string m_error;
};

// Hands every line of the reader to onLine(line), or, where the reader has them, blocks of whole
// lines to onBlock(block) (see LineReader::nextBlock), which writes them with their line ends.
// With Block = std::span<char> onBlock may change its block where it stands. False when reading
// failed.
//
// A line longer than the buffer (with a reader that streams them) goes to onLong(head), which
// takes the rest of it from the reader and returns false when reading failed; without onLong it
// is held whole and goes to onLine.
struct HoldLongLines {};

// A long line's head and pieces to `writer` as they stand, then its line end.
bool CopyLongLine(LineReader& reader, LineWriter& writer, std::string_view head);

// The line next() handed out, whole: a long line is held (false when it cannot be).
inline bool WholeLine(LineReader& reader, std::string_view& line)
{
    return !reader.longLine() || reader.holdLine(line);
}

template <typename Block = std::string_view, typename OnBlock, typename OnLine, typename OnLong = HoldLongLines>
bool ForEachBlockOrLine(LineReader& reader, OnBlock&& onBlock, OnLine&& onLine, OnLong&& onLong = {})
{
    Block block;
    std::string_view line;
    for (;;) {
        if (reader.nextBlock(block)) {
            onBlock(block);
            continue;
        }
        if (!reader.next(line))
            break;
        if (reader.longLine()) [[unlikely]] {
            if constexpr (std::is_same_v<std::decay_t<OnLong>, HoldLongLines>) {
                if (!reader.holdLine(line))
                    break;
            } else {
                if (!onLong(line))
                    break;
                continue;
            }
        }
        onLine(line);
    }
    return !reader.failed();
}

// Walks the lines of a block, 64 bytes a step: since each CR (each LF with the Unix option) in
// a block ends a line, nothing more needs checking. Lines are handed out without their line ends.
class BlockLines {
public:
    BlockLines(std::string_view block, bool unixLines)
        : m_data(block.data()), m_size(block.size()), m_endChar(unixLines ? '\n' : '\r'),
          m_endLength(unixLines ? 1 : 2), m_wide(ActiveSimdPath() != SimdPath::Scalar)
    {
    }

    bool next(std::string_view& line)
    {
        if (m_begin >= m_size)
            return false;
        const std::size_t end = lineEnd();
        line = std::string_view(m_data + m_begin, end - m_begin);
        m_begin = end + m_endLength;
        return true;
    }

private:
    std::size_t lineEnd()
    {
        while (m_ends == 0) {
            if (m_next + 64 > m_size) {
                // The last few bytes: the block ends in a line end, so one is found.
                const void* end = std::memchr(m_data + m_begin, m_endChar, m_size - m_begin);
                return static_cast<std::size_t>(static_cast<const char*>(end) - m_data);
            }
            m_ends = endsIn64(m_data + m_next);
            m_base = m_next;
            m_next += 64;
        }
        const auto bit = static_cast<std::size_t>(__builtin_ctzll(m_ends));
        m_ends &= m_ends - 1;
        return m_base + bit;
    }

    std::uint64_t endsIn64(const char* p) const
    {
#ifdef __SSE2__
        if (m_wide) {
            const __m128i c = _mm_set1_epi8(m_endChar);
            const auto mask = [&](int at) {
                return static_cast<std::uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), c))));
            };
            return mask(0) | mask(16) << 16 | mask(32) << 32 | mask(48) << 48;
        }
#endif
        std::uint64_t ends = 0;
        for (int i = 0; i < 64; ++i)
            ends |= std::uint64_t(p[i] == m_endChar) << i;
        return ends;
    }

    const char* m_data;
    std::size_t m_size;
    char m_endChar;
    std::size_t m_endLength;
    bool m_wide; // 16 bytes a compare (SSE2), or the portable loop
    std::size_t m_begin = 0; // start of the next line
    std::size_t m_next = 0;  // the next 64 bytes to look at
    std::size_t m_base = 0;  // where the 64 bytes of m_ends start
    std::uint64_t m_ends = 0; // line ends among them not yet handed out
};

// Every line of a small file (a file to insert), split as LineReader splits lines, and its
// form. On failure returns false and sets `error` to a message naming the file.
bool ReadAllLines(const std::string& path, LineEnds lineEnds, const TextEncoding& encoding,
                  std::vector<std::string>& lines, TextForm& form, std::string& error);
bool ReadAllLines(const std::string& path, bool unixLines, std::vector<std::string>& lines,
                  std::string& error);

class LineWriter {
public:
    static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

    explicit LineWriter(bool unixLines = false, std::size_t bufferSize = kDefaultBufferSize);
    ~LineWriter(); // abandons an output that was not committed
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Starts a new output for `path`: a fresh unfinished file in the same folder, with the
    // permission bits `mode` when given (see AtomicFile::create), or, with a sink set, an output
    // of the sink (no file is made).
    bool create(const std::string& path, std::string& error, int mode = -1);
    // Narrows the unfinished file's permission bits (AtomicFile::restrictMode); nothing to do
    // for a sink's output.
    bool restrictMode(mode_t mode) { return Previews(m_sink) || m_file.restrictMode(mode); }
    // Starts a scratch output that never gets a name (a merge's piece made ahead of its turn):
    // its bytes stay in the buffer, and go to an unnamed file in `folder` only when they outgrow
    // it. drainInto() hands them on.
    void createScratch(const std::string& folder);
    // Writes everything this scratch output holds to `to`, then empties it for reuse. False
    // when the scratch file could not be written or read back (failed() and error() say why).
    bool drainInto(LineWriter& to);
    // What went wrong, naming the destination (or the scratch folder); empty when nothing did.
    std::string error() const;

    // Later outputs go to `sink` instead of a file (null: to files again).
    void setSink(OutputSink* sink) { m_sink = sink; }
    // The bytes that follow come from the listed input `input`; only a sink is told.
    void source(const std::string& input);
    // Writes what follows in `form`: its line ends, its byte-order mark in front (also of an
    // output without lines), and UTF-16 for a UTF-16 file (the lines given are UTF-8 then). Kept
    // for later outputs; to be set before the first line of an output.
    void setForm(const TextForm& form, bool withMark = true);
    const TextForm& form() const { return m_form; }

    // Writes one line and its line end. After a failure further writes do nothing and the
    // failure is reported by commit().
    void writeLine(std::string_view line)
    {
        // The line end is stored as two bytes whatever its length (a fixed store, not a copy
        // of 1 or 2 bytes); a one-byte end is then overwritten by what follows or never written.
        if (m_used + line.size() + 2 <= m_capacity) {
            char* at = m_buffer.get() + m_used;
            if (!line.empty())
                std::memcpy(at, line.data(), line.size());
            std::memcpy(at + line.size(), m_eolBytes, 2);
            m_used += line.size() + m_eol.size();
            return;
        }
        writeSlow(line);
    }

    // As writeLine, for a line of which `readable` bytes from its start may be read (a string's
    // capacity): a short line is then copied as one fixed-size piece rather than by a call.
    static constexpr std::size_t kShortLine = 32;
    void writeLine(std::string_view line, std::size_t readable)
    {
        if (line.size() <= kShortLine && readable >= kShortLine && m_used + kShortLine + 2 <= m_capacity) {
            char* at = m_buffer.get() + m_used;
            std::memcpy(at, line.data(), kShortLine);
            std::memcpy(at + line.size(), m_eolBytes, 2);
            m_used += line.size() + m_eol.size();
            return;
        }
        writeLine(line);
    }

    // Writes bytes as they stand (whole lines that already carry their line ends). A large
    // block goes to the file straight from where it is, without a copy into the buffer.
    void writeBlock(std::string_view bytes)
    {
        if (m_used + bytes.size() <= m_capacity && bytes.size() < m_capacity / 4) {
            if (!bytes.empty())
                std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return;
        }
        flushBuffer();
        writeBytes(bytes.data(), bytes.size());
    }

    // Writes two runs of bytes as they stand, one after the other, straight from where they are
    // and in one system call where the output allows it.
    void writeBlocks(std::string_view first, std::string_view second);

    // Byte offset reached so far (written or buffered); used to undo a merged file that failed.
    std::uint64_t size()
    {
        if (m_markPending || m_encoder)
            flushBuffer(); // the mark, and converted bytes, count from here on
        return m_flushedBytes + m_used;
    }
    // Drops everything written after `offset` (an earlier size()).
    bool truncate(std::uint64_t offset);

    // The checksum of what is written (null when the writer keeps none), lent to the caller
    // with everything written so far in it: until resumeChecksum() the caller feeds it the
    // bytes written meanwhile, in order (on another thread, say), and the writer does not.
    XXH3_state_t* lendChecksum();
    void resumeChecksum();

    // The destination given to create().
    const std::string& path() const { return m_path; }

    // Flushes, closes and gives the finished file the destination's name. False, with a
    // message naming the destination, when any write, the close or the naming failed; the
    // unfinished file is removed then.
    bool commit(std::string& error);
    // Removes the unfinished file; the destination stays as it was.
    void abandon();

    bool failed() const { return m_errno != 0 || m_unwritable; }

    // Tests replace the system's write to simulate a full disk.
    using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
    static void setWriteFunctionForTesting(WriteFunction fn);

private:
    void writeSlow(std::string_view line);
    void flushBuffer();
    void writeBytes(const char* data, std::size_t size);
    void writeRaw(const char* data, std::size_t size);
    void writeRawTwo(std::string_view first, std::string_view second);
    void reserveAhead(std::uint64_t end);
    // Before bytes go to the file: the checksum follows them, and room is reserved ahead.
    void aboutToWrite(std::string_view first, std::string_view second);
    // After a write(2) that gave `put`: whether to go on (`put` bytes counted, none after an
    // interruption), or m_errno says why not.
    bool wrote(ssize_t& put);

    TextForm m_form;
    bool m_withMark = true;
    bool m_markPending = false; // the byte-order mark is still to be written
    std::unique_ptr<Utf16Encoder> m_encoder;
    std::string m_converted;
    bool m_unwritable = false; // the text held bytes UTF-16 cannot carry
    std::string_view m_eol;
    char m_eolBytes[2]; // m_eol, padded to two bytes
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::uint64_t m_flushedBytes = 0;
    // A large output has room on the disk reserved ahead of its bytes (given back at commit):
    // bytes written into reserved room cost the file system far less than bytes it must find
    // room for as they come.
    std::uint64_t m_reservedTo = 0;
    bool m_reserving = true; // false once the file system refused
    int m_fd = -1; // m_file's descriptor while an output is open, or the scratch file's
    OutputSink* m_sink = nullptr;
    std::unique_ptr<OutputSink::Output> m_output; // the sink's output while one is open
    bool m_scratch = false;
    std::string m_scratchFolder;
    // With a sink that writes files: the checksum of everything written (invalid after a
    // truncate, which cuts bytes out of it).
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_hash{nullptr, &XXH3_freeState};
    bool m_hashValid = false;
    bool m_hashLent = false;
    int m_errno = 0;
    std::string m_path;
    AtomicFile m_file;
};

} // namespace qm
