#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "library/library_handle.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

namespace fs = std::filesystem;

// The message of the MCPError that opening throws; empty when it opens.
std::string openError(LibraryHandle& handle) {
  try {
    handle.open();
  } catch (const MCPError& error) {
    return error.what();
  }
  return {};
}

}  // namespace

// SQLite would wait forever for a writer to a FIFO, and a device is no
// library; only a regular file (or a link to one) is opened.
TEST(LibraryHandle, OnlyARegularFileIsOpened) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"directory", [](const std::string& path) { fs::create_directory(path); }},
      {"character device", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
      {"socket",
       [](const std::string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("library.sqlite");
    LibraryHandle handle(path);
    // First a library that was opened, then the odd file in its place.
    buildLibrary(dir.path());
    EXPECT_EQ(openError(handle), "");
    EXPECT_EQ(dictionaryOf(handle.open()).size(), 5u);
    fs::remove(path);
    c.make(path);
    EXPECT_EQ(openError(handle), "Could not open the Parlino library at " + path + ".");
    // A library at the path again is found.
    fs::remove(path);
    buildLibrary(dir.path());
    EXPECT_EQ(openError(handle), "");
  }
}
