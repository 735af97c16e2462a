// The runner's progress line on a terminal: how far the run has read by bytes, the file in hand
// and the time left, drawn over itself on standard error at most ten times a second. Nothing is
// drawn when standard error is not a terminal.
#pragma once

#include "engine/run.h"

#include <chrono>
#include <string>

namespace qm {

class ProgressLine {
public:
    // `enabled` false draws nothing (--quiet); a terminal is needed besides.
    explicit ProgressLine(bool enabled);

    // Whether a line is drawn at all (the run need not count its bytes otherwise).
    bool enabled() const { return m_enabled; }
    void show(const RunProgress& progress);
    // Takes the line away (before a message, and at the end).
    void clear();

    // The text of the line: "file 2 of 5  43%  a.txt  0:12 left", fitted to `width` columns
    // (the file's name shortened at its start). `secondsLeft` below 0 leaves the time out.
    static std::string text(const RunProgress& progress, double secondsLeft, int width);

private:
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

} // namespace qm
