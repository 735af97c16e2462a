/*
 * Keeps one line of standard error up to date by returning to its start, erasing it and writing it
 * anew. show() decides whether a redraw is due and estimates the time left, then text() lays the
 * line out for the current terminal width. show() and clear() share the flag that says whether a
 * line is on the screen, which also governs the throttling.
 */
#include "cli/progressline.h"

#include "base/utf8.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qm {

namespace {

// Asked again at each redraw, so a resized window is followed; 80 columns stand in when the query
// fails or reports none.
int terminalWidth()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string timeText(double seconds)
{
    // Rounds to the nearest second before splitting, so 59.6 gives "1:00" and never "0:60".
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// The name without its folder; a control character in it is shown as "?" so that it cannot move
// the cursor.
std::string shownName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

} // namespace

// The clock for the rate starts here, so time spent between construction and the first show()
// counts towards the estimate.
ProgressLine::ProgressLine(bool enabled)
    : m_enabled(enabled && ::isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now())
{
}

std::string ProgressLine::text(const RunProgress& progress, double secondsLeft, int width)
{
    // A run with no bytes counts as complete, which also avoids dividing by zero.
    const int percent = progress.totalBytes == 0
        ? 100
        : static_cast<int>(progress.doneBytes * 100 / progress.totalBytes);
    std::string head = "file " + std::to_string(progress.file + 1) + " of " + std::to_string(progress.files) + "  "
        + std::to_string(percent) + "%  ";
    const std::string tail = secondsLeft >= 0 ? "  " + timeText(secondsLeft) + " left" : std::string();
    std::string name = progress.path ? shownName(*progress.path) : std::string();
    // One column is kept free, so that the line never wraps.
    const std::int64_t room = width - 1 - static_cast<std::int64_t>(head.size() + tail.size());
    const std::int64_t characters = CharacterCount(name);
    // Only the name gives way: head and tail are kept whole even when they alone exceed the width.
    if (room < 4) {
        name.clear();
    } else if (characters > room) {
        // The extra character dropped makes place for the ellipsis: 20 characters in a room of 12
        // lose 9, leaving 11 and "…".
        name = "…" + name.substr(AdvanceCharacters(name, 0, characters - room + 1));
    }
    return head + name + tail;
}

void ProgressLine::show(const RunProgress& progress)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The finished state bypasses the throttle, so that the last update is not lost.
    const bool done = progress.doneBytes == progress.totalBytes;
    if (m_drawn && !done && now - m_lastDrawn < std::chrono::milliseconds(100))
        return;
    m_lastDrawn = now;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    // The rate so far, once it says something.
    double left = -1;
    // After 10 seconds with 25 of 100 bytes done, this gives 10 * 75 / 25 = 30 seconds.
    if (elapsed >= 1 && progress.doneBytes > 0)
        left = elapsed * static_cast<double>(progress.totalBytes - progress.doneBytes)
            / static_cast<double>(progress.doneBytes);
    const std::string line = text(progress, left, terminalWidth());
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

// Resetting `m_drawn` lets the next show() draw at once, without waiting out the 100 milliseconds.
void ProgressLine::clear()
{
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

} // namespace qm
