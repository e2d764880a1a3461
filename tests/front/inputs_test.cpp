#include "front/inputs.h"
#include "front/location.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/interactive.h"

using namespace parlino;

namespace {

// Sets or removes a variable for one test and puts it back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Inputs, TakesTheCommandLineFromArgvNotFromTheSystem) {
  const ScopedVariable dataDir("PARLINO_DATA_DIR", "/from-environment");
  const ScopedVariable home("HOME", "/home/tester");
  const ScopedVariable zone("TZ", ":Europe/Berlin");
  const char* argv[] = {"parlino-mcp", "--data-dir", "/wanted"};
  const Inputs inputs = readInputs(3, argv);
  EXPECT_EQ(inputs.arguments, (std::vector<std::string>{"parlino-mcp", "--data-dir", "/wanted"}));
  EXPECT_EQ(inputs.dataDirVariable, "/from-environment");
  EXPECT_EQ(inputs.home, "/home/tester");
  EXPECT_EQ(inputs.timeZoneVariable, ":Europe/Berlin");
  EXPECT_FALSE(inputs.workingDirectory.empty());
  EXPECT_EQ(libraryPath(inputs), "/wanted/library.sqlite");
}

// The default location follows the system the server was built for; on macOS
// XDG_DATA_HOME means nothing and is not read.
TEST(Inputs, PlatformIsTheBuildsOwn) {
  const ScopedVariable xdg("XDG_DATA_HOME", "/xdg");
  const char* argv[] = {"parlino-mcp"};
  const Inputs inputs = readInputs(1, argv);
#ifdef __APPLE__
  EXPECT_EQ(inputs.platform, Platform::macos);
  EXPECT_EQ(inputs.xdgDataHome, std::nullopt);
#else
  EXPECT_EQ(inputs.platform, Platform::xdg);
  EXPECT_EQ(inputs.xdgDataHome, "/xdg");
#endif
}

TEST(Inputs, RelativeHomeFallsBackToThePasswordDatabase) {
  const ScopedVariable home("HOME", "relative/home");
  const char* argv[] = {"parlino-mcp"};
  const Inputs inputs = readInputs(1, argv);
  ASSERT_TRUE(inputs.home.has_value());
  EXPECT_TRUE(inputs.home->starts_with('/')) << *inputs.home;
}

// With /proc replaced by an empty file system (as in some containers and
// sandboxes) the server still reads the library named on its command line.
TEST(Inputs, DataDirIsHonouredWithoutProc) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a mount namespace";
  if (system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespaces here";
  // The sanitizers of the debug build need /proc for their own work (leak
  // checking, symbol names); only the server's own line is looked at.
  const std::string command =
      "unshare -m sh -c 'mount -t tmpfs none /proc && ASAN_OPTIONS=detect_leaks=0 exec " +
      serverBinary() + " --data-dir /wanted' </dev/null 2>&1 | grep '^parlino-mcp: '";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (const size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_EQ(output, "parlino-mcp: ready (library: /wanted/library.sqlite)\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
