#pragma once
#include "app/CommandLine.h"
#include "app/UserFolders.h"

namespace zavrel {

// Prepares the folders (moving an earlier version's settings and log to
// theirs) and the log, builds the engine and runs frames until the run's
// limits (or a quit request) end it. Returns the process exit code.
int RunGame(const Options& options, const UserFolders& folders);

} // namespace zavrel
