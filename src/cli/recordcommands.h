// SPDX-License-Identifier: MIT
// The runner's commands on run records: --runs TASK, --verify RUN, --remove-outputs RUN.
#pragma once

#include <string>

namespace qm {

// Lists the task's runs, oldest first: time, files, problems, results and the record's path.
int ListRunsCommand(const std::string& dataFolder, const std::string& task);
// Prints every input and result of the run that is no longer as recorded; 0 when none, 1 when
// some, 2 when the record cannot be read.
int VerifyRunCommand(const std::string& recordPath);
// Removes the run's results that are still as it wrote them and the folders it made that are
// then empty; prints what it removed and what it kept. 0 when everything went, 1 when some
// result was kept or could not be removed, 2 when the record cannot be read.
int RemoveOutputsCommand(const std::string& recordPath);

} // namespace qm
