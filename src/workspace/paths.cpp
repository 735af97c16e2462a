#include "workspace/paths.h"

#include <array>

namespace qm {

std::string GetMainName(std::string_view name)
{
    std::string_view copy = name;
    for (std::size_t i = name.size(); i-- > 0;) {
        if (IsPathSeparator(name[i]))
            break;
        if (name[i] == '.') {
            copy = name.substr(0, i);
            break;
        }
    }
    for (std::size_t i = copy.size(); i-- > 0;)
        if (IsPathSeparator(copy[i]))
            return std::string(copy.substr(i + 1));
    return {};
}

std::string GetFilePath(std::string_view name)
{
    for (std::size_t i = name.size(); i-- > 0;)
        if (IsPathSeparator(name[i]))
            return std::string(name.substr(0, i + 1));
    return {};
}

int Imagen(std::string_view name)
{
    if (name.empty())
        return 0;
    static constexpr std::array<std::string_view, 12> kSuffixes = {
        ".BMP", ".ZIP", ".EXE", ".CHM", ".JPG", ".GIF", ".MP3", ".MID", ".WAV", ".HTM", ".TXT", "HTML",
    };
    std::string tail(name.substr(name.size() >= 4 ? name.size() - 4 : 0));
    for (char& c : tail)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (std::size_t k = 0; k < kSuffixes.size(); ++k)
        if (tail == kSuffixes[k])
            return k == 11 ? 10 : static_cast<int>(k + 1);
    return 0;
}

bool IsAbsoluteStoredPath(std::string_view stored)
{
    return (!stored.empty() && stored.front() == '/') || stored.find(':') != std::string_view::npos;
}

} // namespace qm
