// Throughput of the viewer's work on one large file: stripping HTML tags into the scratch file,
// Find In All File's whole-file search, and a find step over the pane's text (with and without
// letter case). Prints MB/s for each.
//
//   viewer_bench [MEGABYTES]      (default 100 MB)
#include "base/ascii.h"
#include "viewer/find.h"
#include "viewer/viewfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Here a megabyte is 1024 * 1024 bytes, as main computes the size.
void report(const char* what, double megabytes, double seconds)
{
    std::printf("%-34s %8.1f MB/s  (%.3f s)\n", what, megabytes / seconds, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    // The process id keeps the files of two runs at the same time apart.
    const std::string folder = "/tmp/qm_viewer_bench_" + std::to_string(::getpid());
    const std::string html = folder + ".html";
    const std::string out = folder + ".tmp";

    // Each row has tags, a quoted attribute and an entity, so stripping meets all three.
    const std::string line = "<tr><td class=\"n\">12345.67</td><td>widget alpha &amp; bravo</td></tr>\r\n";
    std::string text;
    text.reserve(mb << 20);
    while (text.size() + line.size() < (mb << 20))
        text += line;
    // The word occurs nowhere in the repeated row, so a search from the start must go through the
    // whole text before it can match.
    text += "needle at the end";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before HtmlToText opens it.
    std::ofstream(html, std::ios::binary) << text;
    const double size = double(text.size()) / (1 << 20);

    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!qm::HtmlToText(html, out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    report("HtmlToText", size, secondsSince(t0));

    t0 = std::chrono::steady_clock::now();
    const bool found = qm::SearchFile(html, "needle at the end");
    report("SearchFile (match at the end)", size, secondsSince(t0));

    // Each byte becomes one UTF-16 unit, which is right only because the text is pure ASCII. It
    // also lets the size in bytes stand for the characters searched.
    std::u16string pane(text.begin(), text.end());
    const auto upper = [](char16_t c) { return qm::AsciiUpper(c); };
    qm::FindState st;
    st.FindText = u"needle";
    st.FindRestart = true;
    st.MatchCase = 1;
    t0 = std::chrono::steady_clock::now();
    const auto exact = qm::FindStep(st, pane, 0, upper);
    report("FindStep, match case", size, secondsSince(t0));
    st.MatchCase = 0;
    // Set again so that the second step is asked to start over like the first, with only the
    // letter case setting changed.
    st.FindRestart = true;
    t0 = std::chrono::steady_clock::now();
    const auto caseless = qm::FindStep(st, pane, 0, upper);
    report("FindStep, any case", size, secondsSince(t0));

    std::remove(html.c_str());
    std::remove(out.c_str());
    // A search that misses the needle makes the exit status 1, so a fast but wrong result does not
    // pass as a success.
    return found && exact.found && caseless.found ? 0 : 1;
}
