/*
 * Looks up a file name's type and builds chooser patterns, both by walking FileTypeExtensions,
 * whose order decides the first match and the pattern order.
 */
#include "base/filetypes.h"

#include "base/ascii.h"

namespace qm {

const FileType* FileTypeOf(std::string_view name)
{
    // Keeps the subtraction below from wrapping around.
    if (name.size() < 4)
        return nullptr;
    const std::string_view tail = name.substr(name.size() - 4);
    // ".html" is compared as "html", the other suffixes whole.
    for (const FileType& type : FileTypeExtensions)
        if (EqualsNoCase(tail, type.suffix.substr(type.suffix.size() - 4)))
            return &type;
    return nullptr;
}

std::string FileGroupPatterns(FileGroup group)
{
    std::string patterns;
    for (const FileType& type : FileTypeExtensions) {
        if (type.group != group)
            continue;
        for (const bool upper : {false, true}) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += '*';
            for (const char c : type.suffix)
                patterns += upper ? AsciiUpper(c) : c;
        }
    }
    return patterns;
}

} // namespace qm
