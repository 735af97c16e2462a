// Feeds arbitrary bytes to the task document reader. Whatever it reads must write out and read
// back to the same document: the writer and the reader agree on every tree the reader can build.
#include "workspace/document.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view folder = "/base/";
    qm::TaskTree tree;
    qm::ReadDocument(tree, input, folder);

    std::string error;
    const auto first = qm::FormatDocument(tree, folder, error);
    if (!first)
        std::abort();   // the reader never builds a tree too big to write
    qm::TaskTree again;
    const qm::ReadResult r = qm::ReadDocument(again, *first, folder);
    if (!r.complete)
        std::abort();
    const auto second = qm::FormatDocument(again, folder, error);
    if (!second || *second != *first)
        std::abort();
    return 0;
}
