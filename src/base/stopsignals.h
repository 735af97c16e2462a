// SIGINT, SIGTERM and SIGHUP as a request to stop: the first one sets a flag that a run looks at
// between blocks, so that it drops its unfinished results and the program ends as it should; a
// second one ends the program at once. Whatever it leaves behind (a result under a temporary
// name, on a file system without unnamed files) the next run over that folder removes.
#pragma once

#include <atomic>

namespace qm {

// Installs the handlers (once; later calls do nothing).
void InstallStopSignals();

// Set by the first signal; a run's RunOptions::stop.
const std::atomic<bool>& StopRequested();

// The first signal received, 0 for none; and the exit status it calls for (128 + its number:
// 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
int StopSignal();
int StopExitStatus();

// A descriptor that becomes readable when the first signal arrives, for an event loop to watch.
int StopSignalDescriptor();

} // namespace qm
