/*
 * Runs the document listing on the standard output and error streams.
 */
#include "cli/listcommand.h"

#include "workspace/listing.h"

#include <iostream>

namespace qm {

int ListDocumentCommand(const std::string& documentPath)
{
    return ListDocument(documentPath, std::cout, std::cerr);
}

} // namespace qm
