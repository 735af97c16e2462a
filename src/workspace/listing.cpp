#include "workspace/listing.h"

#include "engine/fileio.h"
#include "workspace/document.h"
#include "workspace/paths.h"

#include <ostream>
#include <unordered_map>

namespace qm {

int ListDocument(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::string data, error;
    if (!ReadWholeFile(path, data, error)) {
        err << "quillmere-run: " << error << "\n";
        return 2;
    }
    TaskTree tree;
    const ReadResult r = ReadDocument(tree, data, GetFilePath(path));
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
        err << "quillmere-run: \"" << path << "\": reading stopped at " << r.error << "\n";
        return 1;
    }
    return 0;
}

} // namespace qm
