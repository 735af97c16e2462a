// Find In All File over the task tree: a result node listing every linked file that holds the
// text, built through the tree so that its views hear of each new node.
#pragma once

#include <string>

namespace qm {

class TaskNode;
class TaskTree;

// The text of the result node: "Include Files:" text and one blank.
std::string FindResultText(const std::string& text);

// Adds the result node after the existing top-level nodes (group images 12 / 13) and, for each
// node that existed before, in the order of the node collection, a child with the node's text and
// link when the node's linked file holds `text` (letter case counting). Nodes without a link and
// files that are missing or unreadable are passed over. Returns the result node.
TaskNode* AddFindResults(TaskTree& tree, const std::string& text);

} // namespace qm
