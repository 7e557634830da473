#pragma once
#include "app/CommandLine.h"

namespace zavrel {

// Prepares the data folder and log, builds the engine and runs frames until
// the run's limits (or a quit request) end it. Returns the process exit code.
int RunGame(const Options& options);

} // namespace zavrel
