#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The paths of the files in the file system that a process holds open (not
// its pipes or sockets), as the system names them: absolute, with every
// symbolic link resolved, so compare them with a canonical path (on macOS the
// temporary directory lies behind a link). On Linux from /proc/PID/fd, on
// macOS from libproc. Nothing when the list cannot be had: the process is
// gone, may not be looked at, or /proc is not mounted.
std::optional<std::vector<std::string>> openFilesOf(pid_t pid);
