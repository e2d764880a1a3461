#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/sqlite/connection.h"

namespace parlino {

// One thing read from the library for a person checking it: the value, or
// the message of what stopped it being read.
template <typename T>
struct Reading {
  std::optional<T> value;
  std::string error;
};

struct DictationCounts {
  int64_t finished = 0;
  int64_t all = 0;
  std::optional<double> newestFinished;  // its creation time
};

// What a person checking the library is shown of it.
struct Diagnosis {
  std::string sqliteVersion;
  Reading<std::string> journalMode;
  Reading<DictationCounts> dictations;
  Reading<bool> fullTextIndexPresent;
  Reading<int64_t> dictionaryEntries;
};

// Reads what a person checking the library wants to know; never throws for
// the library's sake: what could not be read says why.
Diagnosis diagnose(sqlite::Connection& connection);

}  // namespace parlino
