/*
 * Splits paths at the last separator and classifies them by file type or stored form.
 */
#include "workspace/paths.h"

#include "base/filetypes.h"

namespace qm {

std::string GetMainName(std::string_view name)
{
    std::string_view copy = name;
    for (std::size_t i = name.size(); i-- > 0;) {
        // Stopping here keeps a folder's dot out of it: "a.b/notes" gives "notes". Only the last
        // extension goes, so "x/notes.tar.gz" gives "notes.tar".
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
    // Everything up to the separator stays: "x/y.txt" gives "x/".
    for (std::size_t i = name.size(); i-- > 0;)
        if (IsPathSeparator(name[i]))
            return std::string(name.substr(0, i + 1));
    return {};
}

int Imagen(std::string_view name)
{
    const FileType* type = FileTypeOf(name);
    return type ? type->image : 0;
}

bool IsAbsoluteStoredPath(std::string_view stored)
{
    return (!stored.empty() && stored.front() == '/') || stored.find(':') != std::string_view::npos;
}

} // namespace qm
