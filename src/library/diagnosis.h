#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// What a person checking the library is shown, and whether each of the
// library operations the four tools run succeeds (empty) or with what
// message it fails.
struct Diagnosis {
  std::string sqliteVersion;
  Reading<std::string> journalMode;
  Reading<DictationCounts> dictations;
  Reading<bool> fullTextIndexPresent;
  Reading<int64_t> dictionaryEntries;

  std::string searchError;
  std::string recentError;
  std::string byIdError;
  std::string dictionaryError;
};

}  // namespace parlino
