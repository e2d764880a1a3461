#pragma once

#include <array>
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

  // What the beginnings of a row's texts show.
  struct Held {
    uint32_t found = 0;   // terms found
    uint32_t unsure = 0;  // terms wanted but not found, in a text read only in part
    uint8_t cut = 0;      // bit c: text c (0 final, 1 raw) was read only in part
    int64_t bytes = 0;    // the two texts' whole size
  };

  // The terms of `wanted` the first bytes of the row's texts show.
  // `finalType` and `rawType` are what typeof() says of the row's two texts,
  // which the row's own statement reads without loading them. Where that
  // statement loaded the texts (`loaded`, as UTF-8), they are read whole.
  Held beginnings(int64_t seq, std::string_view finalType, std::string_view rawType,
                  uint32_t wanted, const std::array<std::string_view, 2>* loaded = nullptr);

  // The terms of `held.unsure` that the rest of the texts hold, read whole.
  uint32_t rest(int64_t seq, std::string_view finalType, std::string_view rawType,
                const Held& held);

  // The bytes of all texts rest() has read whole.
  int64_t wholeBytes() const { return wholeBytes_; }

  // The terms of `wanted` the row holds (bit i for terms[i]), none unsure:
  // the beginnings first, the rest where they leave a term unsure.
  Held match(int64_t seq, std::string_view finalType, std::string_view rawType, uint32_t wanted,
             const std::array<std::string_view, 2>* loaded = nullptr) {
    Held held = beginnings(seq, finalType, rawType, wanted, loaded);
    if (held.unsure != 0) held.found |= rest(seq, finalType, rawType, held);
    held.unsure = 0;
    return held;
  }

 private:
  struct Text {
    std::string_view bytes;
    int64_t size = 0;  // of the whole text
    bool cut = false;
  };
  // The text of `column` (0 final, 1 raw), its first `bytes` bytes or whole.
  Text textOf(int column, int64_t seq, std::string_view type, std::optional<int64_t> bytes);
  // The whole size of a text read incrementally; 0 for any other.
  int64_t size(int column, int64_t seq, std::string_view type);
  bool storedAsUtf8();

  sqlite::Connection& connection_;
  TermMatcher matcher_;
  int64_t prefixBytes_;
  std::optional<bool> utf8_;
  sqlite::ValueBytes values_[2];
  sqlite::Statement whole_[2];
  std::string buffer_;
  int64_t wholeBytes_ = 0;
};

}  // namespace parlino
