/*
 * Builds the outcome of a search over linked files: a result node goes in first, then the older
 * nodes are walked and copies of the matching ones are hung beneath it.
 */
#include "viewer/findinall.h"

#include "viewer/find.h"
#include "workspace/tasktree.h"

namespace qm {

std::string FindResultText(const std::string& text)
{
    return "Include Files:" + text + " ";
}

TaskNode* AddFindResults(TaskTree& tree, const std::string& text)
{
    // Counted before the result node goes in, so the 1-based walk does not run on into nodes added
    // here.
    const int n = tree.count();
    TaskNode* result = tree.addTopLevel(FindResultText(text), kGroupImage, kGroupSelectedImage);
    for (int i = 1; i <= n; ++i) {
        const TaskNode* node = tree.nodeByIndex(i);
        if (!node)
            continue;
        const std::string path = LinkPath(*node);
        if (path.empty() || !SearchFile(path, text))
            continue;
        // Copied before adding: the new child may move the collection that holds `node`.
        std::string nodeText = node->Text();
        std::string tag = node->Tag();
        TaskNode* child = tree.addLastChild(result, std::move(nodeText));
        tree.setTag(child, std::move(tag));
    }
    return result;
}

} // namespace qm
