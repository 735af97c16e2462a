#include "engine/lineio.h"

#include "base/fileio.h"
#include "base/message.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Wider blocks where the processor has them, chosen at run time; the build stays generic.
#define QM_LINES_AVX2 1
#endif

namespace qm {

namespace {

ssize_t systemRead(int fd, void* data, std::size_t size)
{
    return ::read(fd, data, size);
}

std::atomic<LineReader::ReadFunction> g_read{&systemRead};

// Sets a flag for as long as it lives.
class Restore {
public:
    Restore(bool& flag, bool value) : m_flag(flag), m_was(flag) { flag = value; }
    ~Restore() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

void LineReader::setReadFunctionForTesting(ReadFunction fn)
{
    g_read = fn ? fn : &systemRead;
}

// ---------------------------------------------------------------------------------------------
// LineReader

LineReader::LineReader(bool unixLines, std::size_t bufferSize)
    : LineReader(unixLines ? LineEnds::Lf : LineEnds::CrLf, Utf8Encoding(), bufferSize)
{
    m_marks = false;
}

LineReader::LineReader(LineEnds lineEnds, const TextEncoding& encoding, std::size_t bufferSize)
    : m_unixLines(lineEnds == LineEnds::Lf), m_lineEnds(lineEnds), m_encoding(&encoding),
      m_buffer(new char[bufferSize < 1 ? 1 : bufferSize]), m_capacity(bufferSize < 1 ? 1 : bufferSize),
      m_initialCapacity(m_capacity)
{
}

LineReader::~LineReader()
{
    close();
}

bool LineReader::open(const std::string& path, std::string& error, bool lookedAt)
{
    close();
    // A very long line of an earlier file made the buffer grow: give that memory back.
    if (m_capacity > m_initialCapacity) {
        m_buffer.reset(new char[m_initialCapacity]);
        m_capacity = m_initialCapacity;
    }
    m_path = path;
    m_error.clear();
    m_stopped = false;
    // A named pipe or a device in the list is reported for that file, never read.
    struct stat st {};
    m_fd = OpenRegularFile(path, error, st, lookedAt);
    if (m_fd < 0) {
        m_error = error;
        return false;
    }
    m_mode = st.st_mode;
    if (m_watch)
        m_watch->opened(static_cast<std::uint64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    // Worth a system call only where read-ahead can matter.
    if (st.st_size >= (8 << 20))
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    startReading(0);
    m_openedSize = static_cast<std::uint64_t>(st.st_size);
    if (!findForm()) {
        error = m_error;
        close();
        return false;
    }
    return true;
}

// The byte-order mark, then the line rule: CR LF or Lf as asked, or, taking the file as it is,
// Lf when its first line end is a lone LF. Reads as far as the first line end for that (a first
// line is read whole before it is handed out in any case).
bool LineReader::findForm()
{
    m_form = TextForm{};
    m_form.encoding = m_encoding;
    m_markLength = 0;
    m_decoder.reset();
    if (!m_marks && m_lineEnds != LineEnds::Auto) {
        m_form.lfLines = m_lineEnds == LineEnds::Lf;
        m_unixLines = m_form.lfLines;
        return true; // nothing to find out: nothing is read yet
    }
    while (m_end < 3 && fill()) {
    }
    if (failed())
        return false;
    const std::string_view head(m_buffer.get(), std::min<std::size_t>(m_end, 3));
    if (head == MarkBytes(TextForm::Mark::Utf8)) {
        m_form.mark = TextForm::Mark::Utf8;
        m_markLength = 3;
        m_begin = 3;
    } else if (head.substr(0, 2) == MarkBytes(TextForm::Mark::Utf16Le)
               || head.substr(0, 2) == MarkBytes(TextForm::Mark::Utf16Be)) {
        const bool bigEndian = head[0] == '\xFE';
        m_form.mark = bigEndian ? TextForm::Mark::Utf16Be : TextForm::Mark::Utf16Le;
        m_markLength = 2;
        // What was read is the file's own bytes: it moves to the raw side, to be converted.
        m_decoder = std::make_unique<Utf16Decoder>(bigEndian);
        if (!m_raw)
            m_raw.reset(new char[m_initialCapacity]);
        m_rawUsed = m_end - 2;
        std::memcpy(m_raw.get(), m_buffer.get() + 2, m_rawUsed);
        m_rawEof = m_eof;
        m_eof = false;
        m_begin = m_end = 0;
    }
    if (m_form.mark != TextForm::Mark::None)
        m_form.encoding = &Utf8Encoding();

    if (m_lineEnds != LineEnds::Auto) {
        m_form.lfLines = m_lineEnds == LineEnds::Lf;
    } else {
        // A UTF-16 file's first line is held to find its end (up to the line limit).
        const Restore holding(m_holding, true);
        std::size_t scanned = m_begin;
        for (;;) {
            const char* data = m_buffer.get() + scanned;
            const std::size_t size = m_end - scanned;
            const auto* cr = static_cast<const char*>(std::memchr(data, '\r', size));
            const auto* lf = static_cast<const char*>(std::memchr(data, '\n', cr ? std::size_t(cr - data) : size));
            if (cr || lf) {
                m_form.lfLines = lf != nullptr;
                break;
            }
            scanned = m_end - m_begin; // fill() moves the unread bytes to the front
            if (m_streamLong && scanned + 64 >= m_capacity && !m_decoder) {
                // A first line longer than the buffer is not held to find its end.
                if (!scanAheadForLineEnd(m_form.lfLines))
                    return false;
                break;
            }
            if (scanned > m_lineLimit)
                return tooLong();
            if (!fill()) {
                if (failed())
                    return false;
                break; // no line end at all: read as CR LF lines
            }
        }
    }
    m_unixLines = m_form.lfLines;
    return true;
}

void LineReader::openPiece(const char* data, std::size_t size, const TextForm& form, std::int64_t rowsBefore,
                           const std::string& path)
{
    close();
    m_rowsBefore = rowsBefore;
    if (m_capacity > m_initialCapacity) {
        m_buffer.reset(new char[m_initialCapacity]);
        m_capacity = m_initialCapacity;
    }
    m_piece = data;
    m_pieceSize = size;
    m_path = path;
    m_error.clear();
    m_stopped = false;
    m_form = form;
    m_unixLines = form.lfLines;
    m_markLength = 0;
    startReading(0);
}

void LineReader::startReading(std::uint64_t fileOffset)
{
    m_begin = m_end = 0;
    m_fileOffset = fileOffset;
    m_endReached = false;
    m_eof = false;
    m_lfValid = false;
    m_crKnown = false;
    m_long = false;
    m_lines = 0;
}

bool LineReader::rewind(std::string& error)
{
    if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(m_markLength), SEEK_SET) < 0) {
        error = m_error = "cannot read " + Quoted(m_path) + " again: " + ErrnoText(errno);
        return false;
    }
    startReading(m_markLength);
    m_rawUsed = 0;
    m_rawEof = false;
    if (m_decoder)
        m_decoder->reset();
    m_error.clear();
    m_stopped = false;
    return true;
}

void LineReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_piece = nullptr;
    m_pieceSize = 0;
    m_rowsBefore = 0;
    m_mode = 0;
    m_begin = m_end = 0;
    m_eof = true;
    m_long = false;
    m_decoder.reset();
    m_rawUsed = 0;
}

// The first line end of the file beyond the bytes read, looked for without keeping what is
// read (the file's own position stays): `lf` when it is a lone LF. None at all: CR LF lines.
bool LineReader::scanAheadForLineEnd(bool& lf)
{
    lf = false;
    char last = m_end > m_begin ? m_buffer[m_end - 1] : 0;
    if (last == '\r')
        return true; // a CR ends the first line whatever follows it
    std::unique_ptr<char[]> chunk(new char[64 * 1024]);
    for (std::uint64_t at = m_fileOffset;;) {
        if (m_watch && !m_watch->goOn()) {
            m_error = "reading " + Quoted(m_path) + " was stopped";
            m_stopped = true;
            m_eof = true;
            return false;
        }
        const ssize_t got = ::pread(m_fd, chunk.get(), 64 * 1024, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_error = "cannot read " + Quoted(m_path) + ": " + ErrnoText(errno);
            m_eof = true;
            return false;
        }
        if (got == 0)
            return true;
        const auto size = static_cast<std::size_t>(got);
        const auto* cr = static_cast<const char*>(std::memchr(chunk.get(), '\r', size));
        const auto* lfAt = static_cast<const char*>(std::memchr(chunk.get(), '\n', cr ? std::size_t(cr - chunk.get()) : size));
        if (cr || lfAt) {
            lf = lfAt != nullptr;
            return true;
        }
        at += size;
    }
}

// One read(2) into [to, to + room), retried when interrupted; false on an error (reported).
bool LineReader::readRaw(char* to, std::size_t room, std::size_t& got)
{
    if (m_piece) {
        got = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_pieceSize - m_fileOffset));
        std::memcpy(to, m_piece + m_fileOffset, got);
        if (m_watch && got > 0) {
            m_watch->readData(m_fileOffset, to, got);
            m_watch->read(got);
        }
        m_fileOffset += got;
        return true;
    }
    if (m_endReached) {
        got = 0;
        return true;
    }
    const ReadFunction read = g_read.load(std::memory_order_relaxed);
    for (;;) {
        const ssize_t n = read(m_fd, to, room);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            // A file that grew since it was opened is read on to its end as ever.
            m_endReached = got < room && got > 0 && m_fileOffset + got == m_openedSize;
            if (m_watch && n > 0) {
                m_watch->readData(m_fileOffset, to, got);
                m_watch->read(got);
            }
            m_fileOffset += got;
            return true;
        }
        if (errno == EINTR)
            continue;
        m_error = "cannot read " + Quoted(m_path) + ": " + ErrnoText(errno);
        m_eof = true;
        return false;
    }
}

// Reads more bytes behind the unread ones, moving them to the front first and growing the
// buffer only when a single line fills it. False when nothing more could be read.
bool LineReader::fill()
{
    if (m_eof || (m_fd < 0 && !m_piece))
        return false;
    m_lfValid = false; // positions move
    m_crKnown = false;
    if (m_begin > 0) {
        if (m_end > m_begin)
            std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Converting needs room for half as much again as it takes in.
    const std::size_t least = m_decoder ? 64 : 1;
    if (m_capacity - m_end < least) {
        // The line is handed out in pieces instead (a CR alone still needs room for its LF).
        if (m_streamLong && !m_holding && m_end > 1)
            return false;
        // No further than a line of the limit needs (with a CR LF after it).
        const std::size_t grownSize = std::max(std::min(m_capacity * 2 + least, m_lineLimit + 2 + least), m_capacity + least);
        std::unique_ptr<char[]> grown(new char[grownSize]);
        std::memcpy(grown.get(), m_buffer.get(), m_end);
        m_buffer = std::move(grown);
        m_capacity = grownSize;
    }
    if (m_watch && !m_watch->goOn()) {
        m_error = "reading " + Quoted(m_path) + " was stopped";
        m_stopped = true;
        m_eof = true;
        return false;
    }
    if (m_decoder)
        return fillDecoded();
    std::size_t got = 0;
    if (!readRaw(m_buffer.get() + m_end, m_capacity - m_end, got))
        return false;
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

// fill() for a UTF-16 file: the file's bytes are gathered in m_raw and converted into the
// buffer, as much as its free room holds.
bool LineReader::fillDecoded()
{
    for (;;) {
        if (!m_rawEof && m_rawUsed < m_initialCapacity) {
            std::size_t got = 0;
            if (!readRaw(m_raw.get() + m_rawUsed, m_initialCapacity - m_rawUsed, got))
                return false;
            m_rawUsed += got;
            m_rawEof = got == 0;
        }
        const std::size_t room = m_capacity - m_end;
        std::size_t take = std::min(m_rawUsed, (room - 8) * 2 / 3);
        const bool last = m_rawEof && take == m_rawUsed;
        std::size_t consumed = 0;
        const std::size_t made = m_decoder->decode(m_raw.get(), take, last, m_buffer.get() + m_end, consumed);
        m_end += made;
        if (consumed > 0) {
            std::memmove(m_raw.get(), m_raw.get() + consumed, m_rawUsed - consumed);
            m_rawUsed -= consumed;
        }
        if (made > 0)
            return true;
        if (m_rawEof && m_rawUsed == 0) {
            m_eof = true;
            return false;
        }
        if (m_rawEof && consumed == 0 && take == m_rawUsed) {
            m_eof = true; // nothing more will come of it
            return false;
        }
    }
}

// Finds the first line end at or after `from` among the bytes read. A CR that is the last byte
// read counts as found only at the end of the file, since an LF may follow in the next read.
bool LineReader::findLineEnd(std::size_t from, std::size_t& end, std::size_t& endLength)
{
    const char* data = m_buffer.get();
    std::size_t at;
    if (!m_unixLines) {
        const void* cr = std::memchr(data + from, '\r', m_end - from);
        if (!cr)
            return false;
        at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    } else {
        // The next LF is remembered: in a file of CR line ends searching for it afresh on every
        // line would scan the rest of the buffer each time.
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t searchFrom = from;
        bool known = false;
        if (m_lfValid && m_lfFrom <= from) {
            if (m_lfAt != kNone && m_lfAt >= from)
                known = true;
            else if (m_lfAt == kNone)
                searchFrom = std::max(from, m_lfTo);
        }
        if (!known) {
            const void* lf = searchFrom < m_end ? std::memchr(data + searchFrom, '\n', m_end - searchFrom) : nullptr;
            m_lfValid = true;
            m_lfFrom = from;
            m_lfAt = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : kNone;
            m_lfTo = m_end;
        }
        const std::size_t crLimit = m_lfAt == kNone ? m_end : m_lfAt;
        const void* cr = crLimit > from ? std::memchr(data + from, '\r', crLimit - from) : nullptr;
        if (cr) {
            at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        } else if (m_lfAt != kNone) {
            end = m_lfAt;
            endLength = 1;
            return true;
        } else {
            return false;
        }
    }
    if (at + 1 < m_end) {
        end = at;
        endLength = data[at + 1] == '\n' ? 2 : 1;
        return true;
    }
    if (m_eof) {
        end = at;
        endLength = 1;
        return true;
    }
    return false;
}

namespace {

// The whole lines of a CR LF text are found many bytes at a time: a step tests W positions for
// a CR and the bytes after them for an LF. A step holding a lone CR, or more lines than are
// still wanted, is left to the byte loop of crLfLinesEnd, which stops exactly. Each step
// returns the position it stopped at; `lines` and `last` (one past the last line end) follow.
#ifdef __SSE2__
inline std::size_t crLfSteps16(const char* data, std::size_t p, std::size_t end, std::size_t maxLines,
                               std::size_t& linesOut, std::size_t& lastOut)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::size_t lines = linesOut, last = lastOut;
    for (; p + 16 < end; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 1));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, lf)));
        const auto count = static_cast<std::size_t>(__builtin_popcount(crs));
        if ((crs & ~lfs) || maxLines - lines < count)
            break;
        lines += count;
        const std::size_t top = p + static_cast<std::size_t>(33 - __builtin_clz(crs | 1));
        last = crs ? top : last;
    }
    linesOut = lines;
    lastOut = last;
    return p;
}
#endif

[[maybe_unused]] const SimdPath g_path = ActiveSimdPath();

#ifdef QM_LINES_AVX2

__attribute__((target("avx2"))) inline std::uint32_t bytesEqual32(const char* p, __m256i byte)
{
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), byte)));
}

// 64 positions a step. No branch depends on whether a step holds a line end: most steps do and
// many do not, which no predictor could follow.
__attribute__((target("avx2"))) std::size_t crLfSteps64(const char* data, std::size_t p, std::size_t end,
                                                        std::size_t maxLines, std::size_t& linesOut,
                                                        std::size_t& lastOut)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t lines = linesOut, last = lastOut;
    for (; p + 64 < end; p += 64) {
        const std::uint64_t crs = bytesEqual32(data + p, cr) | std::uint64_t(bytesEqual32(data + p + 32, cr)) << 32;
        const std::uint64_t lfs = bytesEqual32(data + p + 1, lf) | std::uint64_t(bytesEqual32(data + p + 33, lf)) << 32;
        const auto count = static_cast<std::size_t>(__builtin_popcountll(crs));
        if ((crs & ~lfs) || maxLines - lines < count)
            break;
        lines += count;
        const std::size_t top = p + static_cast<std::size_t>(65 - __builtin_clzll(crs | 1));
        last = crs ? top : last;
    }
    linesOut = lines;
    lastOut = last;
    return p;
}
#endif

// The end of the run of lines from `from` that each end in CR LF and hold no lone CR, at most
// `maxLines` of them, counted in `lines`. A CR that is the last byte ends the run too, since its
// LF may still be unread.
std::size_t crLfLinesEnd(const char* data, std::size_t from, std::size_t end, std::size_t maxLines,
                         std::size_t& lines)
{
    std::size_t p = from;
    std::size_t last = from;
#ifdef QM_LINES_AVX2
    if (g_path == SimdPath::Avx2)
        p = crLfSteps64(data, p, end, maxLines, lines, last);
#endif
#ifdef __SSE2__
    if (g_path != SimdPath::Scalar)
        p = crLfSteps16(data, p, end, maxLines, lines, last);
#endif
    for (; p + 1 < end; ++p) {
        if (data[p] != '\r')
            continue;
        if (data[p + 1] != '\n' || lines == maxLines)
            return last;
        last = p + 2;
        ++lines;
        ++p;
    }
    return last;
}

// The end of the run of lines from `from` that end in LF before `limit` (which no CR precedes), at
// most `maxLines` of them, counted in `lines`: many positions a step, as for CR LF.
#ifdef QM_LINES_AVX2
__attribute__((target("avx2"))) std::size_t lfSteps64(const char* data, std::size_t p, std::size_t limit,
                                                      std::size_t maxLines, std::size_t& linesOut,
                                                      std::size_t& lastOut)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t lines = linesOut, last = lastOut;
    for (; p + 64 <= limit; p += 64) {
        const std::uint64_t lfs = bytesEqual32(data + p, lf) | std::uint64_t(bytesEqual32(data + p + 32, lf)) << 32;
        const auto count = static_cast<std::size_t>(__builtin_popcountll(lfs));
        if (maxLines - lines < count)
            break;
        lines += count;
        const std::size_t top = p + static_cast<std::size_t>(64 - __builtin_clzll(lfs | 1));
        last = lfs ? top : last;
    }
    linesOut = lines;
    lastOut = last;
    return p;
}
#endif

std::size_t lfLinesEnd(const char* data, std::size_t from, std::size_t limit, std::size_t maxLines,
                       std::size_t& lines)
{
    std::size_t p = from;
    std::size_t last = from;
#ifdef QM_LINES_AVX2
    if (g_path == SimdPath::Avx2)
        p = lfSteps64(data, p, limit, maxLines, lines, last);
#endif
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    for (; g_path != SimdPath::Scalar && p + 16 <= limit; p += 16) {
        unsigned lfs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p)), lf)));
        if (lfs == 0)
            continue;
        const unsigned top = 32u - static_cast<unsigned>(__builtin_clz(lfs));
        std::size_t count = 0;
        for (; lfs; lfs &= lfs - 1)
            ++count;
        if (maxLines - lines < count)
            break;
        lines += count;
        last = p + top;
    }
#endif
    for (; p < limit && lines < maxLines; ++p) {
        if (data[p] == '\n') {
            last = p + 1;
            ++lines;
        }
    }
    return last;
}

} // namespace

bool LineReader::nextBlock(std::string_view& block, std::size_t maxLines, std::size_t* lineCount)
{
    std::size_t from = 0, to = 0;
    const bool got = takeBlock(maxLines, lineCount, from, to);
    if (got)
        block = std::string_view(m_buffer.get() + from, to - from);
    return got;
}

bool LineReader::nextBlock(std::span<char>& block, std::size_t maxLines, std::size_t* lineCount)
{
    std::size_t from = 0, to = 0;
    const bool got = takeBlock(maxLines, lineCount, from, to);
    if (got)
        block = std::span<char>(m_buffer.get() + from, to - from);
    return got;
}

// The end of the run of whole lines from m_begin that end as the writer ends lines (m_begin
// when there is none), and whether the first unread line merely is not wholly read yet.
std::size_t LineReader::wholeLinesEnd(std::size_t maxLines, std::size_t& lines, bool& incomplete) const
{
    const char* data = m_buffer.get();
    lines = 0;
    incomplete = false;
    if (!m_unixLines) {
        // CR LF ends, lone LFs inside.
        const std::size_t end = crLfLinesEnd(data, m_begin, m_end, maxLines, lines);
        if (end == m_begin && maxLines > 0) {
            const void* cr = std::memchr(data + m_begin, '\r', m_end - m_begin);
            incomplete = !cr || static_cast<const char*>(cr) == data + m_end - 1;
        }
        return end;
    }
    // Lines ending in LF with no CR anywhere.
    const void* cr = m_end > m_begin ? std::memchr(data + m_begin, '\r', m_end - m_begin) : nullptr;
    const std::size_t limit = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : m_end;
    const std::size_t end = lfLinesEnd(data, m_begin, limit, maxLines, lines);
    incomplete = end == m_begin && maxLines > 0 && !cr;
    return end;
}

bool LineReader::takeBlock(std::size_t maxLines, std::size_t* lineCount, std::size_t& from,
                           std::size_t& to)
{
    std::size_t lines = 0;
    bool incomplete = false;
    std::size_t end = wholeLinesEnd(maxLines, lines, incomplete);
    // What is left unread is only the start of a line: read on behind it here rather than
    // have next() take that one line, so that blocks stay large and the caller's output does
    // not have to be gathered from a line and a block.
    if (incomplete) {
        // Also when nothing more came: the unread bytes may have moved to the front.
        fill();
        end = wholeLinesEnd(maxLines, lines, incomplete);
    }
    if (lineCount)
        *lineCount = lines;
    if (end == m_begin)
        return false;
    m_lines += static_cast<std::int64_t>(lines);
    from = m_begin;
    to = end;
    m_begin = end;
    return true;
}

void LineReader::findNextCr()
{
    const void* cr = std::memchr(m_buffer.get() + m_begin, '\r', m_end - m_begin);
    m_crAt = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - m_buffer.get()) : m_end;
    m_crKnown = true;
}

bool LineReader::nextSlow(std::string_view& line, bool hold)
{
    const Restore holding(m_holding, m_holding || hold);
    std::size_t scanned = 0; // bytes of the pending line already known to hold no line end
    for (;;) {
        std::size_t end = 0, endLength = 0;
        if (findLineEnd(m_begin + scanned, end, endLength)) {
            line = std::string_view(m_buffer.get() + m_begin, end - m_begin);
            m_begin = end + endLength;
            ++m_lines;
            return true;
        }
        // A trailing CR may still turn out to be the first half of CR LF: rescan it.
        scanned = m_end - m_begin;
        const bool lastIsCr = scanned > 0 && m_buffer[m_end - 1] == '\r';
        if (lastIsCr)
            --scanned;
        if (m_begin == 0 && m_capacity - m_end < (m_decoder ? 64 : 1)) {
            // The line fills the buffer.
            if (m_streamLong && !hold) {
                line = std::string_view(m_buffer.get(), scanned);
                m_pieceAt = scanned;
                m_long = true;
                ++m_lines;
                return true;
            }
            if (scanned > m_lineLimit)
                return tooLong();
        }
        if (!fill()) {
            if (failed())
                return false;
            if (m_begin < m_end) {
                // Either the last line has no line end, or it ends with a lone CR.
                std::size_t size = m_end - m_begin;
                if (m_buffer[m_end - 1] == '\r' || (m_unixLines && m_buffer[m_end - 1] == '\n'))
                    --size;
                line = std::string_view(m_buffer.get() + m_begin, size);
                m_begin = m_end;
                ++m_lines;
                return true;
            }
            return false;
        }
    }
}

bool LineReader::tooLong()
{
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", static_cast<double>(m_lineLimit) / (1 << 20));
    m_error = Quoted(m_path) + " not processed: line " + std::to_string(m_rowsBefore + m_lines + 1)
        + " is longer than the limit of " + limit + " MB";
    m_eof = true;
    m_begin = m_end;
    return false;
}

bool LineReader::nextPiece(std::string_view& piece)
{
    if (!m_long)
        return false;
    m_begin = m_pieceAt;
    for (;;) {
        std::size_t end = 0, endLength = 0;
        if (findLineEnd(m_begin, end, endLength)) {
            piece = std::string_view(m_buffer.get() + m_begin, end - m_begin);
            m_begin = end + endLength;
            m_long = false;
            return true;
        }
        // A trailing CR may be the first half of CR LF: it waits for the next read.
        std::size_t upTo = m_end;
        if (upTo > m_begin && m_buffer[upTo - 1] == '\r')
            --upTo;
        if (upTo > m_begin) {
            piece = std::string_view(m_buffer.get() + m_begin, upTo - m_begin);
            m_pieceAt = upTo;
            return true;
        }
        if (!fill()) {
            m_long = false;
            if (failed())
                return false;
            // The end of the file ends the line (a CR there is its line end).
            piece = {};
            m_begin = m_end;
            return true;
        }
    }
}

bool LineReader::skipLine()
{
    std::string_view piece;
    while (m_long)
        if (!nextPiece(piece))
            return false;
    return true;
}

bool LineReader::holdLine(std::string_view& line)
{
    if (!m_long)
        return false;
    m_long = false;
    --m_lines; // counted again when it is handed out whole
    return nextSlow(line, true);
}

bool CopyLongLine(LineReader& reader, LineWriter& writer, std::string_view head)
{
    writer.writeBlock(head);
    std::string_view piece;
    while (reader.longLine()) {
        if (!reader.nextPiece(piece))
            return false;
        writer.writeBlock(piece);
    }
    writer.writeLine({});
    return true;
}

bool ReadAllLines(const std::string& path, bool unixLines, std::vector<std::string>& lines,
                  std::string& error)
{
    TextForm form;
    return ReadAllLines(path, unixLines ? LineEnds::Lf : LineEnds::CrLf, Utf8Encoding(), lines, form, error);
}

bool ReadAllLines(const std::string& path, LineEnds lineEnds, const TextEncoding& encoding,
                  std::vector<std::string>& lines, TextForm& form, std::string& error)
{
    lines.clear();
    LineReader reader(lineEnds, encoding, 64 * 1024);
    if (!reader.open(path, error))
        return false;
    form = reader.form();
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    if (reader.failed()) {
        error = reader.error();
        lines.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// LineWriter

namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

std::atomic<LineWriter::WriteFunction> g_write{&systemWrite};

// An output reserves room once it is this large, this much at a time.
constexpr std::uint64_t kReserveFrom = 8u << 20;
constexpr std::uint64_t kReserveStep = 64u << 20;

} // namespace

void LineWriter::setWriteFunctionForTesting(WriteFunction fn)
{
    g_write = fn ? fn : &systemWrite;
}

LineWriter::LineWriter(bool unixLines, std::size_t bufferSize)
    : m_eol(unixLines ? "\n" : "\r\n"), m_buffer(new char[bufferSize < 1 ? 1 : bufferSize]),
      m_capacity(bufferSize < 1 ? 1 : bufferSize)
{
    m_form.lfLines = unixLines;
    m_eolBytes[0] = m_eol[0];
    m_eolBytes[1] = m_eol.back();
}

void LineWriter::setForm(const TextForm& form, bool withMark)
{
    m_form = form;
    m_withMark = withMark;
    m_eol = form.lfLines ? "\n" : "\r\n";
    m_eolBytes[0] = m_eol[0];
    m_eolBytes[1] = m_eol.back();
    if (form.utf16())
        m_encoder = std::make_unique<Utf16Encoder>(form.mark == TextForm::Mark::Utf16Be);
    else
        m_encoder.reset();
    m_markPending = withMark && form.mark != TextForm::Mark::None && (m_fd >= 0 || m_output) && m_flushedBytes == 0
        && m_used == 0;
    if (m_output)
        m_output->form(form);
}

LineWriter::~LineWriter()
{
    abandon();
}

void LineWriter::createScratch(const std::string& folder)
{
    abandon();
    m_scratch = true;
    m_scratchFolder = folder;
    m_path = folder;
    m_used = 0;
    m_flushedBytes = 0;
    m_errno = 0;
}

bool LineWriter::drainInto(LineWriter& to)
{
    if (m_fd < 0) {
        to.writeBlock(std::string_view(m_buffer.get(), m_used));
    } else {
        flushBuffer();
        std::uint64_t at = 0;
        while (m_errno == 0 && at < m_flushedBytes) {
            const ssize_t got = ::pread(m_fd, m_buffer.get(), m_capacity, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                m_errno = got < 0 ? errno : EIO;
                break;
            }
            to.writeBlock(std::string_view(m_buffer.get(), static_cast<std::size_t>(got)));
            at += static_cast<std::uint64_t>(got);
        }
    }
    const bool ok = m_errno == 0;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_used = 0;
    m_flushedBytes = 0;
    return ok;
}

std::string LineWriter::error() const
{
    if (m_errno == 0)
        return {};
    return (m_scratch ? "cannot write a scratch file in " : "cannot write ") + Quoted(m_path) + ": "
        + ErrnoText(m_errno);
}

bool LineWriter::create(const std::string& path, std::string& error, int mode)
{
    abandon();
    m_scratch = false;
    m_path = path;
    m_used = 0;
    m_flushedBytes = 0;
    m_reservedTo = 0;
    m_reserving = true;
    m_errno = 0;
    m_unwritable = false;
    m_hashLent = false;
    if (m_encoder)
        m_encoder->reset();
    m_markPending = m_withMark && m_form.mark != TextForm::Mark::None;
    if (Previews(m_sink)) {
        m_output = m_sink->create(path);
        if (m_output)
            m_output->form(m_form);
        return true;
    }
    if (!m_file.create(path, AtomicFile::AtLink::Replace, error, mode))
        return false;
    if (m_sink) {
        if (!m_hash)
            m_hash.reset(XXH3_createState());
        m_hashValid = m_hash && XXH3_64bits_reset(m_hash.get()) == XXH_OK;
    }
    m_fd = m_file.fd();
    return true;
}

void LineWriter::source(const std::string& input)
{
    if (!m_output)
        return;
    flushBuffer();
    m_output->source(input);
}

// The one way bytes go to the file: the byte-order mark first, and UTF-8 converted for a UTF-16
// output.
void LineWriter::writeBytes(const char* data, std::size_t size)
{
    if (m_markPending) {
        m_markPending = false;
        const std::string_view mark = MarkBytes(m_form.mark);
        writeRaw(mark.data(), mark.size());
    }
    if (!m_encoder) {
        writeRaw(data, size);
        return;
    }
    if (m_unwritable || size == 0)
        return;
    m_converted.clear();
    if (!m_encoder->encode(data, size, m_converted))
        m_unwritable = true;
    writeRaw(m_converted.data(), m_converted.size());
}

void LineWriter::writeRaw(const char* data, std::size_t size)
{
    if (m_output) {
        m_output->write(data, size);
        m_flushedBytes += size;
        return;
    }
    if (m_scratch && m_fd < 0 && m_errno == 0 && size > 0) {
        m_fd = ::open(m_scratchFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            // Where unnamed files are not supported: a fresh name, gone again at once.
            std::string name = m_scratchFolder + "/.quillmere-scratch-XXXXXX";
            m_fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0)
                ::unlink(name.c_str());
        }
        if (m_fd < 0)
            m_errno = errno;
    }
    if (m_errno != 0 || m_fd < 0)
        return;
    aboutToWrite(std::string_view(data, size), {});
    const WriteFunction write = g_write.load(std::memory_order_relaxed);
    while (size > 0) {
        ssize_t put = write(m_fd, data, size);
        if (!wrote(put))
            return;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void LineWriter::aboutToWrite(std::string_view first, std::string_view second)
{
    if (m_hashValid && !m_hashLent) {
        ChecksumUpdate(m_hash.get(), first.data(), first.size());
        ChecksumUpdate(m_hash.get(), second.data(), second.size());
    }
    const std::uint64_t end = m_flushedBytes + first.size() + second.size();
    if (end > m_reservedTo && end >= kReserveFrom && m_reserving)
        reserveAhead(end);
}

bool LineWriter::wrote(ssize_t& put)
{
    if (put < 0) {
        put = 0;
        if (errno == EINTR)
            return true;
        m_errno = errno;
        return false;
    }
    if (put == 0) {
        m_errno = ENOSPC;
        return false;
    }
    m_flushedBytes += static_cast<std::uint64_t>(put);
    return true;
}

void LineWriter::writeBlocks(std::string_view first, std::string_view second)
{
    flushBuffer();
    if (m_output || m_encoder || m_fd < 0 || g_write.load(std::memory_order_relaxed) != &systemWrite) {
        writeBytes(first.data(), first.size());
        writeBytes(second.data(), second.size());
        return;
    }
    writeRawTwo(first, second);
}

// As writeRaw, the two runs written together (the kernel then treats them as one write).
void LineWriter::writeRawTwo(std::string_view first, std::string_view second)
{
    if (m_errno != 0)
        return;
    aboutToWrite(first, second);
    iovec runs[2] = {{const_cast<char*>(first.data()), first.size()}, {const_cast<char*>(second.data()), second.size()}};
    iovec* run = runs;
    int left = 2;
    for (;;) {
        while (left > 0 && run->iov_len == 0) {
            ++run;
            --left;
        }
        if (left == 0)
            return;
        ssize_t put = ::writev(m_fd, run, left);
        if (!wrote(put))
            return;
        auto done = static_cast<std::size_t>(put);
        for (; left > 0 && done >= run->iov_len; ++run, --left)
            done -= run->iov_len;
        if (left > 0) {
            run->iov_base = static_cast<char*>(run->iov_base) + done;
            run->iov_len -= done;
        }
    }
}

void LineWriter::reserveAhead(std::uint64_t end)
{
    // Room kept past the end of the file leaves its size as it is; a file system that cannot
    // reserve (or has no room to) gets the bytes as they come, as ever.
    const std::uint64_t from = std::max(m_reservedTo, m_flushedBytes);
    const std::uint64_t to = end + kReserveStep;
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0) {
        m_reserving = false;
        return;
    }
    m_reservedTo = to;
}

void LineWriter::flushBuffer()
{
    if (m_used > 0 || m_markPending) {
        const std::size_t used = m_used;
        m_used = 0;
        writeBytes(m_buffer.get(), used);
    }
}

void LineWriter::writeSlow(std::string_view line)
{
    flushBuffer();
    if (line.size() + 2 > m_capacity) { // more than writeLine can put in the buffer
        writeBytes(line.data(), line.size());
        writeBytes(m_eol.data(), m_eol.size());
        return;
    }
    writeLine(line);
}

bool LineWriter::truncate(std::uint64_t offset)
{
    if (m_scratch && m_fd < 0) {
        m_used = std::min<std::uint64_t>(offset, m_used);
        return m_errno == 0;
    }
    flushBuffer();
    if (m_output) {
        m_output->truncate(offset);
        m_flushedBytes = offset;
        return true;
    }
    if (m_errno != 0 || m_fd < 0)
        return false;
    if (::ftruncate(m_fd, static_cast<off_t>(offset)) != 0
        || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        m_errno = errno;
        return false;
    }
    m_flushedBytes = offset;
    m_reservedTo = std::min(m_reservedTo, offset); // the truncation gave the room past it back
    m_hashValid = false;
    if (m_encoder)
        m_encoder->reset();
    return true;
}

XXH3_state_t* LineWriter::lendChecksum()
{
    flushBuffer();
    if (!m_hashValid || m_output)
        return nullptr;
    m_hashLent = true;
    return m_hash.get();
}

void LineWriter::resumeChecksum()
{
    flushBuffer(); // what the lender was given is written, and nothing after it
    m_hashLent = false;
}

bool LineWriter::commit(std::string& error)
{
    if (m_output) {
        flushBuffer();
        m_output->commit();
        m_output.reset();
        return true;
    }
    if (m_fd < 0) {
        error = "cannot write " + Quoted(m_path) + ": it was not opened";
        return false;
    }
    flushBuffer();
    m_fd = -1;
    if (m_errno != 0) {
        m_file.discard();
        error = "cannot write " + Quoted(m_path) + ": " + ErrnoText(m_errno);
        return false;
    }
    if (m_unwritable || (m_encoder && !m_encoder->complete())) {
        m_file.discard();
        error = "cannot write " + Quoted(m_path) + ": its text holds bytes that UTF-16 cannot carry";
        return false;
    }
    // The room reserved past the last byte is given back (a truncation to the size the file has).
    if (m_reservedTo > m_flushedBytes && ::ftruncate(m_file.fd(), static_cast<off_t>(m_flushedBytes)) != 0) {
        const int err = errno;
        m_file.discard();
        error = "cannot write " + Quoted(m_path) + ": " + ErrnoText(err);
        return false;
    }
    if (!m_file.commit(error))
        return false;
    if (m_sink) {
        char checksum[17] = "";
        if (m_hashValid)
            ChecksumHex(XXH3_64bits_digest(m_hash.get()), checksum);
        m_sink->written(m_path, m_hashValid ? m_flushedBytes : 0, checksum);
    }
    return true;
}

void LineWriter::abandon()
{
    m_output.reset();
    if (m_scratch && m_fd >= 0)
        ::close(m_fd);
    m_file.discard();
    m_fd = -1;
    m_used = 0;
}

} // namespace qm
