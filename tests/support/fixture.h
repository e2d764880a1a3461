#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The text of a file under tests/fixtures/.
std::string fixtureText(const std::string& name);

// Runs SQL on the database at `path` (creating it), failing the test on error.
void runSql(const std::string& path, const std::string& sql);

// Creates `directory`/library.sqlite from fixture SQL files, in order, and
// returns its path. "schema.sql" is the desktop app's schema (WAL journal,
// FTS5 table kept in sync by triggers); "dictations.sql" the usual rows.
std::string buildLibrary(const std::string& directory, const std::vector<std::string>& sqlFiles = {
                                                           "schema.sql", "dictations.sql"});

// The whole personal dictionary of `library`, in order.
std::vector<parlino::DictionaryEntry> dictionaryOf(parlino::Library& library);

// The bytes of a file.
std::string fileBytes(const std::string& path);

// A suite whose tests share one library built from the usual fixtures, made
// once for the whole suite: dir_ holds library.sqlite.
class SharedLibraryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    buildLibrary(dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static inline TempDir* dir_ = nullptr;
};
