#include "front/executable_path.h"

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace parlino;

#if defined(__linux__) || defined(__APPLE__)

TEST(ExecutablePath, IsTheRunningProgramsOwnAbsoluteResolvedPath) {
  // Asked of the test binary, which lies at a known name in the build tree.
  const auto path = executablePath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->starts_with("/")) << *path;
  EXPECT_TRUE(path->ends_with("/parlino_tests")) << *path;
  EXPECT_EQ(access(path->c_str(), X_OK), 0) << *path;
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(path->c_str(), resolved), nullptr);
  EXPECT_EQ(*path, resolved) << "a link or a relative part was left in";
}

#endif
