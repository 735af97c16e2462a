#include "workspace/listing.h"

#include "base/fileio.h"
#include "base/message.h"
#include "workspace/document.h"
#include "workspace/paths.h"

#include <filesystem>
#include <ostream>
#include <unordered_map>

namespace qm {

namespace {

// The folder that relative links are resolved against, made absolute so that a document named
// by a relative path still lists full paths. "." steps are dropped; ".." steps are kept, since
// through a symbolic link they need not lead where the text suggests.
std::string absoluteFolderOf(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (ec)
        return GetFilePath(path);
    std::filesystem::path clean;
    for (const std::filesystem::path& part : whole)
        if (part != ".")
            clean /= part;
    return GetFilePath(clean.string());
}

} // namespace

int ListDocument(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::string data, error;
    if (!ReadWholeFile(path, data, error)) {
        err << "quillmere-run: " << error << "\n";
        return 2;
    }
    TaskTree tree;
    const ReadResult r = ReadDocument(tree, data, absoluteFolderOf(path));
    if (tree.empty() && r.complete)
        AddFirstTask(tree);   // an empty document opens as the first task alone
    std::string line;
    std::unordered_map<const TaskNode*, std::size_t> depth;   // parents come first
    for (const TaskNode* n : tree.nodesInDisplayOrder()) {
        const std::size_t d = n->parent() ? depth[n->parent()] + 1 : 0;
        depth[n] = d;
        line.assign(d * 2, ' ');
        line += n->Text();
        if (!n->Tag().empty())
            line.append("\t").append(LinkPath(*n));
        line += '\n';
        out << line;
    }
    out.flush();
    if (!r.complete) {
        err << "quillmere-run: " << Quoted(path) << ": reading stopped at " << r.error << "\n";
        return 1;
    }
    return 0;
}

} // namespace qm
