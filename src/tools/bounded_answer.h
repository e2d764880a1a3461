#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/tool_names.h"

namespace parlino {

// The most a listing answer may hold, in bytes of UTF-8 text: about 10,000
// tokens of English and still under 25,000 of Japanese. Assistants' clients
// warn about, reject or silently cut longer tool results, and the user then
// sees nothing of their dictations.
inline constexpr size_t kAnswerBytes = 40000;

// What the last line of a shortened answer calls the records it counts, and
// what the assistant can do to see them.
struct LeftOutNote {
  std::string_view one;
  std::string_view many;
  std::string_view advice;
  // What a record cut short is called in the note below it.
  std::string_view record;
  // Whether the tool reads on from a record's id: the note then names the
  // id of the last record shown as the `before` to ask again with.
  bool readsOn = false;
};

inline constexpr LeftOutNote kSearchLeftOut{"dictation", "dictations",
                                            "Ask for fewer with a lower `limit` or narrower words, "
                                            "or read one in full with " PARLINO_GET_DICTATION
                                            " and its id.",
                                            "dictation", true};
inline constexpr LeftOutNote kRecentLeftOut{"dictation", "dictations",
                                            "Ask for fewer with a lower `limit` or fewer `days`, "
                                            "or read one in full with " PARLINO_GET_DICTATION
                                            " and its id.",
                                            "dictation", true};
inline constexpr LeftOutNote kDictionaryLeftOut{
    "entry", "entries",
    "The entries shown come first in alphabetical order; to see how the user writes a "
    "particular word, look for it with " PARLINO_SEARCH_DICTATIONS ".",
    "entry"};

// Joins records into one answer of at most kAnswerBytes. When all of them fit,
// the answer is exactly the records joined by the separator. Otherwise it
// holds the whole records that fit beside a last line counting the rest and
// saying what to do (for a tool that reads on, naming the last record shown
// as where to go on from); when not even the first fits, the first is cut
// between two characters, with a note naming its id (when it has one) for
// reading it in full.
class BoundedAnswer {
 public:
  // `heading` counts the bytes that will stand before the answer, which
  // leave that much less room for it.
  // `readOnWith` names what a next page must be asked with beside `before`
  // ("the same `since`"), when anything.
  // `offset`, when set, is the place in a ranking of the first record (the
  // records passed over before it): the note then names where the next page
  // starts as the `offset` to ask again with, not the last id, since
  // `before` reads on by age.
  BoundedAnswer(std::string_view separator, const LeftOutNote& note, size_t heading = 0,
                std::string readOnWith = {}, std::optional<int64_t> offset = std::nullopt);

  // Offers the next record with its id (empty: it has none); false once the
  // answer is full, and then no further record need be offered: finish
  // counts them. `rows` is how many places of a ranking the record stands
  // for (a closest match with its near-copies folded under it), which the
  // `offset` to read on with counts.
  bool add(std::string_view record, std::string_view id = {}, int64_t rows = 1);

  // The answer; `notOffered` counts the records that came after the last one
  // offered.
  std::string finish(int64_t notOffered) &&;

 private:
  // `last` is the id of the last record shown (empty: none to name), and
  // `shown` how many places of the ranking the records shown stand for.
  std::string leftOutLine(int64_t count, std::string_view last, int64_t shown) const;
  std::string cutLine() const;
  // Room for the last line with the largest count it could ever show.
  size_t noteRoom(std::string_view last) const;

  std::string_view separator_;
  const LeftOutNote& note_;
  std::string readOnWith_;
  std::optional<int64_t> offset_;
  // The room for the answer: kAnswerBytes less the heading.
  size_t limit_;
  std::string text_;
  int64_t offered_ = 0;
  int64_t taken_ = 0;
  bool full_ = false;
  // The longest run of whole records that leaves room for the last line.
  size_t fittingBytes_ = 0;
  int64_t fittingCount_ = 0;
  int64_t takenRows_ = 0;
  int64_t fittingRows_ = 0;
  int64_t firstRows_ = 1;
  std::string fittingId_;  // empty: none to name
  // The first record, should it have to be cut: where it ends in text_, or
  // its cut text when it did not fit at all.
  size_t firstBytes_ = 0;
  std::optional<std::string> firstCut_;
  std::optional<std::string> firstId_;
};

}  // namespace parlino
