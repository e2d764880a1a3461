/*
 * Groups ranked rows whose texts differ only in the tokens that say when, so that a page shows one
 * row for each group. NearCopies reads a row by seq, cuts its text into tokens and has foldKey
 * join those isWhenToken does not set aside; foldPage then compares the resulting keys and builds
 * the page. Rows are cached, and the size of that cache doubles as the count against the reading
 * limit, so the order in which seqs are first asked for decides which rows get a key.
 */
#include "library/search/near_copies.h"

#include <algorithm>
#include <array>

#include "library/search/closest_statements.h"

namespace parlino {

namespace {

// Weekday and month names in English, whole, abbreviated and as plurals
// ("mondays"); and the words that name a day or half of one by where it
// lies.
constexpr std::string_view kWhenWords[] = {
    "monday",   "tuesday",  "wednesday",  "thursday",  "friday",    "saturday",  "sunday",
    "mondays",  "tuesdays", "wednesdays", "thursdays", "fridays",   "saturdays", "sundays",
    "mon",      "tue",      "tues",       "wed",       "thu",       "thur",      "thurs",
    "fri",      "sat",      "sun",        "january",   "february",  "march",     "april",
    "may",      "june",     "july",       "august",    "september", "october",   "november",
    "december", "jan",      "feb",        "mar",       "apr",       "jun",       "jul",
    "aug",      "sep",      "sept",       "oct",       "nov",       "dec",       "today",
    "tomorrow", "tonight",  "yesterday",  "am",        "pm",
};

// What may follow a number and still only say when or how many.
constexpr std::string_view kNumberEndings[] = {"st", "nd", "rd", "th", "am", "pm", "h", "s"};

class Tokens final : public FtsTokenizer::Sink {
 public:
  bool token(std::string_view token, int /*start*/, int /*end*/) override {
    tokens.emplace_back(token);
    return true;
  }
  std::vector<std::string> tokens;
};

}  // namespace

bool isWhenToken(std::string_view token) {
  const size_t digits =
      std::find_if(token.begin(), token.end(), [](char c) { return c < '0' || c > '9'; }) -
      token.begin();
  // A token with leading digits is judged here alone: "27th" leaves "th" and is set aside, while
  // "3d" leaves "d" and stays in the key.
  if (digits > 0) {
    const std::string_view rest = token.substr(digits);
    return rest.empty() || std::find(std::begin(kNumberEndings), std::end(kNumberEndings), rest) !=
                               std::end(kNumberEndings);
  }
  return std::find(std::begin(kWhenWords), std::end(kWhenWords), token) != std::end(kWhenWords);
}

// The tokens "call", "anna", "monday" give "= call anna". A text that only says when gives "=", so
// "today" and "3pm" fold together.
std::string foldKey(std::span<const std::string> tokens) {
  // Tokens hold no space: the index's tokenizer cuts on it.
  std::string key = "=";
  for (const std::string& token : tokens) {
    if (isWhenToken(token)) continue;
    key += ' ';
    key += token;
  }
  return key;
}

// Keys a, b, a, c with two places show rows 0 and 1, fold row 2 under row 0 and stop at c, with
// `end` 3 and `full` set.
FoldedPage foldPage(std::span<const std::string_view> keys, size_t places) {
  FoldedPage page;
  std::unordered_map<std::string_view, size_t> shownAt;  // key → index in page.shown
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto found = keys[i].empty() ? shownAt.end() : shownAt.find(keys[i]);
    if (found != shownAt.end()) {
      page.folded[found->second].push_back(i);
      page.end = i + 1;
      continue;
    }
    if (page.shown.size() == places) {
      page.full = true;
      return page;
    }
    // The index must be taken before the push below, while the size is still this row's own place
    // in `shown`.
    if (!keys[i].empty()) shownAt.emplace(keys[i], page.shown.size());
    page.shown.push_back(i);
    page.folded.emplace_back();
    page.end = i + 1;
  }
  return page;
}

NearCopies::NearCopies(sqlite::Connection& connection, const FtsTokenizer& tokenizer,
                       int64_t longest, int64_t most)
    : tokenizer_(tokenizer),
      longest_(longest),
      most_(most),
      statement_(connection.prepare(
          statements::closestFoldText,
          std::array<sqlite::Named, 2>{{{":seq", int64_t{0}}, {":text_bytes", longest + 1}}})) {}

const NearCopies::Row& NearCopies::row(int64_t seq) {
  if (const auto found = rows_.find(seq); found != rows_.end()) return found->second;
  const bool keyed = static_cast<int64_t>(rows_.size()) < most_;
  Row row;
  if (const auto earlier = earlier_.find(seq); earlier != earlier_.end()) {
    row = std::move(earlier->second);
    earlier_.erase(earlier);
    if (!keyed) {
      row.key.clear();
      // Cleared with the key, so that after another restart() a row back within the limit is read
      // again instead of keeping its empty key.
      row.looked = false;
    } else if (!row.looked) {
      read(seq, row, true);
    }
  } else {
    read(seq, row, keyed);
  }
  return rows_.emplace(seq, std::move(row)).first->second;
}

void NearCopies::read(int64_t seq, Row& row, bool keyed) {
  using namespace statements::foldTextRow;
  const sqlite::Named key[] = {{":seq", seq}, {":text_bytes", longest_ + 1}};
  statement_.rebind(key);
  // Set even when no row is found or the text is too long, which makes the empty key final.
  row.looked = keyed;
  if (statement_.step()) {
    row.id = statement_.text(kId).value_or(std::string());
    const std::string_view text = statement_.bytes(kText);
    if (keyed && static_cast<int64_t>(text.size()) <= longest_) {
      Tokens tokens;
      tokenizer_.tokenize(text, FTS5_TOKENIZE_DOCUMENT, tokens);
      row.key = foldKey(tokens.tokens);
    }
  }
  statement_.reset();
}

void NearCopies::restart() {
  // row() takes a seq out of earlier_ before caching it, so no seq is in both maps.
  for (auto& [seq, row] : rows_) earlier_.insert_or_assign(seq, std::move(row));
  rows_.clear();
}

const std::string& NearCopies::key(int64_t seq) {
  return row(seq).key;
}

const std::string& NearCopies::id(int64_t seq) {
  return row(seq).id;
}

}  // namespace parlino
