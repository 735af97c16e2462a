// The modified copy of an input (its path followed by ".modify"), written for the Calculate, Find
// and Replace and Insert Or Filter pages: one operation per page and choice, each saying what it
// writes for a row in each branch (rowwalk.h walks the rows). The copy appears only when
// complete; an input that cannot be read, or a copy that would land on an input, is reported
// and leaves no copy.
#pragma once

#include "engine/runcontext.h"

#include <memory>

namespace qm {

// The operation of the run if it writes modified copies (Calculate, Replace, InsertDate,
// InsertString, InsertFile, Filter); null otherwise.
std::unique_ptr<FileOperation> MakeModifiedCopy(RunContext& run);

} // namespace qm
