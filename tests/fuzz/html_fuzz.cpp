// libFuzzer: -max_len=1024
// The HTML stripper fed in blocks of random sizes against the whole text stripped at once, line
// by line: every character from "<" to the next ">" dropped (both included, across lines), every
// source line (ended by CR LF, a lone CR or an LF) written with CR LF, as many lines as the source.
#include "fuzzinput.h"
#include "viewer/viewfile.h"

#include <algorithm>
#include <string>

namespace {

std::string Reference(std::string_view text)
{
    std::string out, line;
    bool inTag = false, open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += line + "\r\n";
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        open = true;
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            line += c;
    }
    if (open)
        out += line + "\r\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t seed = in.byte();
    const std::string_view text = in.rest();
    qm::HtmlStripper stripper;
    std::string out = "x";
    std::size_t at = 0, step = 0;
    while (at < text.size()) {
        // Block sizes from the seed: ones, twos and larger pieces, so a CR LF is split often.
        const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + ((seed >> (step++ % 8)) & 3) * (seed % 7));
        stripper.feed(fuzz::Exact(text.substr(at, n)).view(), out);
        at += n;
    }
    stripper.finish(out);
    fuzz::Same("the stripped text", "x" + Reference(text), out);
    // The source's lines: its line ends (CR LF counts once), and a last line without one.
    std::size_t sourceLines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++sourceLines;
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
        ++sourceLines;
    fuzz::Check(std::size_t(std::count(out.begin(), out.end(), '\n')) == sourceLines, "as many lines as the source");
    return 0;
}
