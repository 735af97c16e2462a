// libFuzzer: -max_len=600
// The line reader against splitting the whole input at once, at every buffer size up to the
// input's length (and a spread of sizes beyond 64 for the longer inputs), with both line rules.
// The file arrives in reads of random lengths, now and then interrupted or failing; lines and
// blocks are asked for in a random mix. A block must be whole lines that end as the writer ends
// lines, the same lines the split gives, and the 64-byte walk over it must hand out those lines.
#include "engine/lineio.h"
#include "fuzzinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

struct Line {
    std::string text;
    std::string end; // "\r\n", "\r", "\n" or "" (the last line without one)
};

std::vector<Line> SplitWhole(std::string_view input, bool unixLines)
{
    std::vector<Line> lines;
    std::string current;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\r') {
            const bool crLf = i + 1 < input.size() && input[i + 1] == '\n';
            lines.push_back({current, crLf ? "\r\n" : "\r"});
            current.clear();
            i += crLf ? 1 : 0;
        } else if (c == '\n' && unixLines) {
            lines.push_back({current, "\n"});
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back({current, ""});
    return lines;
}

// The file as the reader sees it: served from memory in pieces.
struct Feed {
    std::string_view bytes;
    std::size_t at = 0;
    std::minstd_rand random;
    bool failures = false; // whether a read may fail for good
    bool failed = false;
};
Feed g_feed;

ssize_t FeedRead(int, void* data, std::size_t size)
{
    Feed& f = g_feed;
    const unsigned roll = f.random() % 64;
    if (roll == 0) {
        errno = EINTR;
        return -1;
    }
    if (f.failures && roll == 1) {
        f.failed = true;
        errno = EIO;
        return -1;
    }
    const std::size_t left = f.bytes.size() - f.at;
    std::size_t n = roll < 32 ? size : 1 + f.random() % 7; // full reads, or short ones as from a pipe
    n = std::min({n, size, left});
    std::memcpy(data, f.bytes.data() + f.at, n);
    f.at += n;
    return static_cast<ssize_t>(n);
}

// The reader reads only regular files; the bytes come from the feed all the same.
const std::string& EmptyFile()
{
    struct Scratch {
        std::string path;
        Scratch()
        {
            char name[] = "/tmp/qm-lines-fuzz-XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd >= 0)
                ::close(fd);
            path = name;
        }
        ~Scratch() { ::unlink(path.c_str()); }
    };
    static const Scratch scratch;
    return scratch.path;
}

void ReadAll(std::string_view input, bool unixLines, std::size_t bufferSize, std::uint32_t seed, bool failures)
{
    const std::vector<Line> expected = SplitWhole(input, unixLines);
    const std::string_view writerEnd = unixLines ? "\n" : "\r\n";
    g_feed.bytes = input;
    g_feed.at = 0;
    g_feed.random.seed(seed);
    g_feed.failures = failures;
    g_feed.failed = false;
    std::minstd_rand choose(seed ^ 0x5bd1e995u);

    qm::LineReader reader(unixLines, bufferSize);
    std::string error;
    fuzz::Check(reader.open(EmptyFile(), error), "the reader opens its file");
    std::size_t next = 0; // the next expected line
    bool rewound = false;
    for (;;) {
        const unsigned pick = choose() % 8;
        if (pick == 0 && !rewound && !failures && next > 0) {
            // Divide by column reads its input twice.
            rewound = true;
            g_feed.at = 0;
            fuzz::Check(reader.rewind(error), "the reader starts again");
            next = 0;
            continue;
        }
        if (pick == 1) {
            fuzz::Check(reader.more() == (next < expected.size()) || g_feed.failed, "more() says whether a line follows");
            continue;
        }
        if (pick <= 4) {
            std::string_view block;
            std::size_t count = 0;
            const std::size_t maxLines = pick == 2 ? SIZE_MAX : 1 + choose() % 3;
            bool got;
            if (pick == 4) {
                std::span<char> writable;
                got = reader.nextBlock(writable, maxLines, &count);
                block = std::string_view(writable.data(), writable.size());
            } else {
                got = reader.nextBlock(block, maxLines, &count);
            }
            if (!got)
                continue; // next() takes the line
            fuzz::Check(count >= 1 && count <= maxLines && next + count <= expected.size(), "a block's line count");
            std::string whole;
            for (std::size_t k = next; k < next + count; ++k) {
                fuzz::Check(expected[k].end == writerEnd, "a block holds only lines that end as the writer ends them");
                whole += expected[k].text;
                whole += expected[k].end;
            }
            fuzz::Same("a block is the next whole lines", whole, block);
            // Walked in a copy of its own size, so that a read beyond the block is caught.
            const fuzz::Exact copy(block);
            qm::BlockLines walk(copy.view(), unixLines);
            std::string_view line;
            for (std::size_t k = next; k < next + count; ++k) {
                fuzz::Check(walk.next(line), "the walk over a block hands out every line");
                fuzz::Same("a line of the walk over a block", expected[k].text, line);
            }
            fuzz::Check(!walk.next(line), "the walk over a block ends with it");
            next += count;
            continue;
        }
        std::string_view line;
        if (!reader.next(line))
            break;
        fuzz::Check(next < expected.size(), "no line beyond the input's");
        fuzz::Same("a line", expected[next].text, line);
        ++next;
    }
    if (g_feed.failed) {
        fuzz::Check(reader.failed(), "a failed read is reported");
        return;
    }
    fuzz::Check(!reader.failed(), "no failure without a failed read");
    fuzz::Check(next == expected.size(), "every line is handed out");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t shape = in.byte();
    const std::uint32_t seed = in.byte() | std::uint32_t(in.byte()) << 8;
    const std::string_view input = in.rest();
    const bool unixLines = shape & 1;
    const bool failures = (shape & 6) == 6;
    qm::LineReader::setReadFunctionForTesting(&FeedRead);
    std::vector<std::size_t> sizes;
    const std::size_t every = input.size() <= 128 ? input.size() + 1 : 64;
    for (std::size_t n = 1; n <= every; ++n)
        sizes.push_back(n);
    for (std::size_t n = 65; input.size() > 128 && n <= input.size() + 1; n += 1 + input.size() / 24)
        sizes.push_back(n);
    sizes.push_back(qm::LineReader::kDefaultBufferSize);
    for (const std::size_t bufferSize : sizes)
        ReadAll(input, unixLines, bufferSize, seed + std::uint32_t(bufferSize), failures);
    qm::LineReader::setReadFunctionForTesting(nullptr);
    return 0;
}
