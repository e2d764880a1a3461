#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/search/fts_tokenizer.h"
#include "library/search/search_terms.h"
#include "library/search/term_matcher.h"
#include "library/sqlite/connection.h"
#include "library/sqlite/value_bytes.h"

namespace parlino {

// Which search terms a row's indexed texts (final_text, raw_text) hold, read
// from the library a beginning at a time: most rows that hold a word show it
// early, and a dictation of megabytes is then settled by its first kilobytes.
// Only where the beginnings leave a term unsettled is the rest read.
class RowWords {
 public:
  // `terms` outlive the reader; `prefixBytes` is how much of each text is
  // read first.
  RowWords(sqlite::Connection& connection, const FtsTokenizer& tokenizer,
           std::span<const SearchTerm> terms, int64_t prefixBytes);

  // Bit i is set when terms[i] matches the row; `wanted` names the terms to
  // look for. `finalType` and `rawType` are what typeof() says of the row's
  // two texts, which the row's own statement reads without loading them.
  uint32_t match(int64_t seq, std::string_view finalType, std::string_view rawType,
                 uint32_t wanted);

 private:
  struct Text {
    std::string_view bytes;
    bool cut = false;
  };
  // The text of `column` (0 final, 1 raw), its first `bytes` bytes or whole.
  Text read(int column, int64_t seq, std::string_view type, std::optional<int64_t> bytes);
  bool storedAsUtf8();

  sqlite::Connection& connection_;
  TermMatcher matcher_;
  int64_t prefixBytes_;
  std::optional<bool> utf8_;
  sqlite::ValueBytes values_[2];
  sqlite::Statement whole_[2];
  std::string buffer_;
};

}  // namespace parlino
