#include "engine/lineio.h"

#include "base/fileio.h"
#include "base/message.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

void LineReader::setReadFunctionForTesting(ReadFunction fn)
{
    g_read = fn ? fn : &systemRead;
}

// ---------------------------------------------------------------------------------------------
// LineReader

LineReader::LineReader(bool unixLines, std::size_t bufferSize)
    : m_unixLines(unixLines), m_buffer(new char[bufferSize < 1 ? 1 : bufferSize]),
      m_capacity(bufferSize < 1 ? 1 : bufferSize), m_initialCapacity(m_capacity)
{
}

LineReader::~LineReader()
{
    close();
}

bool LineReader::open(const std::string& path, std::string& error)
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
    m_fd = OpenRegularFile(path, error);
    if (m_fd < 0) {
        m_error = error;
        return false;
    }
    struct stat st {};
    m_mode = ::fstat(m_fd, &st) == 0 ? st.st_mode : 0;
    // Worth a system call only where read-ahead can matter.
    if (st.st_size >= (8 << 20))
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_begin = m_end = 0;
    m_fileOffset = 0;
    m_eof = false;
    m_lfValid = false;
    return true;
}

bool LineReader::rewind(std::string& error)
{
    if (m_fd < 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
        error = m_error = "cannot read " + Quoted(m_path) + " again: " + ErrnoText(errno);
        return false;
    }
    m_begin = m_end = 0;
    m_eof = false;
    m_lfValid = false;
    m_error.clear();
    m_stopped = false;
    return true;
}

void LineReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_mode = 0;
    m_begin = m_end = 0;
    m_eof = true;
}

// Reads more bytes behind the unread ones, moving them to the front first and growing the
// buffer only when a single line fills it. False when nothing more could be read.
bool LineReader::fill()
{
    if (m_eof || m_fd < 0)
        return false;
    m_lfValid = false; // positions move
    if (m_begin > 0) {
        if (m_end > m_begin)
            std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        std::unique_ptr<char[]> grown(new char[m_capacity * 2]);
        std::memcpy(grown.get(), m_buffer.get(), m_end);
        m_buffer = std::move(grown);
        m_capacity *= 2;
    }
    if (m_watch && !m_watch->goOn()) {
        m_error = "reading " + Quoted(m_path) + " was stopped";
        m_stopped = true;
        m_eof = true;
        return false;
    }
    const ReadFunction read = g_read.load(std::memory_order_relaxed);
    for (;;) {
        ssize_t got = read(m_fd, m_buffer.get() + m_end, m_capacity - m_end);
        if (got > 0) {
            if (m_watch) {
                m_watch->readData(m_fileOffset, m_buffer.get() + m_end, static_cast<std::size_t>(got));
                m_watch->read(static_cast<std::size_t>(got));
            }
            m_end += static_cast<std::size_t>(got);
            m_fileOffset += static_cast<std::uint64_t>(got);
            return true;
        }
        if (got == 0) {
            m_eof = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        m_error = "cannot read " + Quoted(m_path) + ": " + ErrnoText(errno);
        m_eof = true;
        return false;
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
    std::size_t end = m_begin;
    while (lines < maxLines && end < limit) {
        const void* lf = std::memchr(data + end, '\n', limit - end);
        if (!lf)
            break;
        end = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
        ++lines;
    }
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
    from = m_begin;
    to = end;
    m_begin = end;
    return true;
}

bool LineReader::nextSlow(std::string_view& line)
{
    std::size_t scanned = 0; // bytes of the pending line already known to hold no line end
    for (;;) {
        std::size_t end = 0, endLength = 0;
        if (findLineEnd(m_begin + scanned, end, endLength)) {
            line = std::string_view(m_buffer.get() + m_begin, end - m_begin);
            m_begin = end + endLength;
            return true;
        }
        // A trailing CR may still turn out to be the first half of CR LF: rescan it.
        scanned = m_end - m_begin;
        if (scanned > 0 && m_buffer[m_end - 1] == '\r')
            --scanned;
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
                return true;
            }
            return false;
        }
    }
}

bool ReadAllLines(const std::string& path, bool unixLines, std::vector<std::string>& lines,
                  std::string& error)
{
    lines.clear();
    LineReader reader(unixLines, 64 * 1024);
    if (!reader.open(path, error))
        return false;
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

} // namespace

void LineWriter::setWriteFunctionForTesting(WriteFunction fn)
{
    g_write = fn ? fn : &systemWrite;
}

LineWriter::LineWriter(bool unixLines, std::size_t bufferSize)
    : m_eol(unixLines ? "\n" : "\r\n"), m_buffer(new char[bufferSize < 1 ? 1 : bufferSize]),
      m_capacity(bufferSize < 1 ? 1 : bufferSize)
{
    m_eolBytes[0] = m_eol[0];
    m_eolBytes[1] = m_eol.back();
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
    m_errno = 0;
    if (Previews(m_sink)) {
        m_output = m_sink->create(path);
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

void LineWriter::writeBytes(const char* data, std::size_t size)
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
    if (m_hashValid)
        XXH3_64bits_update(m_hash.get(), data, size);
    const WriteFunction write = g_write.load(std::memory_order_relaxed);
    while (size > 0) {
        ssize_t put = write(m_fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return;
        }
        if (put == 0) {
            m_errno = ENOSPC;
            return;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
        m_flushedBytes += static_cast<std::uint64_t>(put);
    }
}

void LineWriter::flushBuffer()
{
    if (m_used > 0) {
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
    m_hashValid = false;
    return true;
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
    if (!m_file.commit(error))
        return false;
    if (m_sink) {
        char checksum[17] = "";
        if (m_hashValid)
            std::snprintf(checksum, sizeof checksum, "%016llx",
                          static_cast<unsigned long long>(XXH3_64bits_digest(m_hash.get())));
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
