#include "support/open_files.h"

#ifdef __APPLE__
#include <libproc.h>
#include <sys/proc_info.h>
#else
#include <filesystem>
#include <system_error>
#endif

#ifdef __APPLE__

std::optional<std::vector<std::string>> openFilesOf(pid_t pid) {
  // The list can grow between asking its size and reading it; room for a few
  // more keeps a late open from being cut off.
  const int bytes = proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
  if (bytes <= 0) return std::nullopt;
  std::vector<proc_fdinfo> descriptors(static_cast<size_t>(bytes) / sizeof(proc_fdinfo) + 8);
  const int got = proc_pidinfo(pid, PROC_PIDLISTFDS, 0, descriptors.data(),
                               static_cast<int>(descriptors.size() * sizeof(proc_fdinfo)));
  if (got <= 0) return std::nullopt;
  descriptors.resize(static_cast<size_t>(got) / sizeof(proc_fdinfo));

  std::vector<std::string> paths;
  for (const proc_fdinfo& descriptor : descriptors) {
    if (descriptor.proc_fdtype != PROX_FDTYPE_VNODE) continue;  // pipes, sockets
    vnode_fdinfowithpath info{};
    if (proc_pidfdinfo(pid, descriptor.proc_fd, PROC_PIDFDVNODEPATHINFO, &info,
                       PROC_PIDFDVNODEPATHINFO_SIZE) == PROC_PIDFDVNODEPATHINFO_SIZE) {
      paths.emplace_back(info.pvip.vip_path);
    }
  }
  return paths;
}

#else

std::optional<std::vector<std::string>> openFilesOf(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator descriptors("/proc/" + std::to_string(pid) + "/fd", error);
  if (error) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& entry : descriptors) {
    // A pipe or a socket reads as "pipe:[inode]", a descriptor closed since
    // the listing as an error.
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.is_absolute()) paths.push_back(target.string());
  }
  return paths;
}

#endif
