/*
 * Gives tests throwaway directories and SQLite libraries built from SQL scripts, and reads files
 * back as bytes. buildLibrary passes each script to runSql, which opens and closes the database
 * every time, so a later script builds on what an earlier one committed.
 */
#include "support/fixture.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/paths.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parlino-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the buffer holds the real name only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports file system errors instead of throwing them out of a
  // destructor, which would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string fixtureText(const std::string& name) {
  return fileBytes(std::string(kFixturesDirectory) + "/" + name);
}

void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Copied before sqlite3_free releases it. The assertion comes after the close because a failed
  // ASSERT_EQ returns at once.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::string buildLibrary(const std::string& directory, const std::vector<std::string>& sqlFiles) {
  const std::string path = directory + "/library.sqlite";
  for (const auto& name : sqlFiles) runSql(path, fixtureText(name));
  return path;
}

std::vector<parlino::DictionaryEntry> dictionaryOf(parlino::Library& library) {
  std::vector<parlino::DictionaryEntry> entries;
  library.dictionary([&](const parlino::DictionaryEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  return entries;
}
