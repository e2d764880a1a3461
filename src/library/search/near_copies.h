#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/search/fts_tokenizer.h"
#include "library/sqlite/connection.h"

namespace parlino {

// Near-copies among the closest matches: the same reminder dictated again
// with another date. Two rows are near-copies when their shown texts cut by
// the index's tokenizer give the same tokens once the tokens that only say
// when are set aside (isWhenToken); the tokenizer has folded their case.

// Whether a token (as the index's tokenizer gives it, case folded) only says
// when: digits, digits with an ordinal's or a clock's ending ("27th", "3pm",
// "1990s"), a weekday or month name in English or its abbreviation, and
// "today", "tomorrow", "tonight", "yesterday", "am", "pm".
bool isWhenToken(std::string_view token);

// The fold key of a text's tokens: those that do not say when, joined. Never
// empty, so that an empty key can stand for a row never folded.
std::string foldKey(std::span<const std::string> tokens);

// One page of closest matches folded: the rows shown (their places in the
// ranking given), each with the places of the later rows folded under it,
// and `end`, the place where the next page starts. Rows are taken in order
// until `places` are shown and a row of a key not shown yet comes; every
// row before `end` is on this page, shown or folded, and none after it.
struct FoldedPage {
  std::vector<size_t> shown;
  std::vector<std::vector<size_t>> folded;
  size_t end = 0;
  // Whether the page was cut by a row it does not hold: the rows read went
  // past it.
  bool full = false;
};

// Folds the ranked rows of `keys` (an empty key never folds) into a page of
// at most `places` rows shown.
FoldedPage foldPage(std::span<const std::string_view> keys, size_t places);

// The fold keys of rows, read by seq: each row's shown text, cut as the
// index cuts it. A text longer than `longest` bytes is never folded: its
// first bytes alike say little of the rest. After `most` rows read, the
// rest are never folded either, which bounds the reading.
class NearCopies {
 public:
  NearCopies(sqlite::Connection& connection, const FtsTokenizer& tokenizer, int64_t longest,
             int64_t most);

  // Both stay where they are until restart(): a page's keys are views.
  const std::string& key(int64_t seq);
  const std::string& id(int64_t seq);

  // From here on, rows are counted against `most` afresh, in the order
  // they are asked for, as if none had been read: a ranking done again
  // folds as it would have the first time. What was read is kept.
  void restart();

 private:
  struct Row {
    std::string id;
    std::string key;
    bool looked = false;  // whether its text was looked at (within `most`)
  };
  const Row& row(int64_t seq);
  void read(int64_t seq, Row& row, bool keyed);

  const FtsTokenizer& tokenizer_;
  int64_t longest_;
  int64_t most_;
  sqlite::Statement statement_;
  std::unordered_map<int64_t, Row> rows_;
  std::unordered_map<int64_t, Row> earlier_;  // read before restart()
};

}  // namespace parlino
