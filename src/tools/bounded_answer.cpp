#include "tools/bounded_answer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "text/clusters.h"

namespace parlino {

namespace {

// Between the records shown and each note: an empty line, so a note never
// reads as part of the record above it.
constexpr std::string_view kNoteSeparator = "\n\n";

// An id this long would crowd out the text it names; the note then leaves it out.
constexpr size_t kLongestNamedId = 200;

}  // namespace

BoundedAnswer::BoundedAnswer(std::string_view separator, const LeftOutNote& note, size_t heading,
                             std::string readOnWith, std::optional<int64_t> offset)
    : separator_(separator),
      note_(note),
      readOnWith_(std::move(readOnWith)),
      offset_(offset),
      // A heading never takes more than half the room: it names a few words.
      limit_(kAnswerBytes - std::min(heading, kAnswerBytes / 2)) {}

std::string BoundedAnswer::leftOutLine(int64_t count, std::string_view last, int64_t shown) const {
  std::string line = "[";
  line += std::to_string(count);
  line += " more ";
  line += count == 1 ? note_.one : note_.many;
  line += " not shown: an answer holds at most ";
  line += std::to_string(kAnswerBytes);
  line += " bytes. ";
  if (note_.readsOn && offset_) {
    line += "To read on, ask again with the same words and `offset` set to ";
    // The largest count stands in for any, when the room for the line is
    // measured.
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    line += std::to_string(shown > kLargest - *offset_ ? kLargest : *offset_ + shown);
    if (!readOnWith_.empty()) {
      line += " and ";
      line += readOnWith_;
    }
    line += ". ";
  } else if (note_.readsOn && !last.empty() && last.size() <= kLongestNamedId) {
    line += "To read on, ask again with `before` set to ";
    line += last;
    if (!readOnWith_.empty()) {
      line += " and ";
      line += readOnWith_;
    }
    line += ". ";
  }
  line += note_.advice;
  line += ']';
  return line;
}

size_t BoundedAnswer::noteRoom(std::string_view last) const {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  return kNoteSeparator.size() + leftOutLine(kLargest, last, kLargest).size();
}

std::string BoundedAnswer::cutLine() const {
  std::string line = "[Cut here: this ";
  line += note_.record;
  line += " is longer than an answer may be.";
  if (firstId_) {
    line += " Read it in full with " PARLINO_GET_DICTATION " and id ";
    line += *firstId_;
    line += '.';
  }
  line += ']';
  return line;
}

bool BoundedAnswer::add(std::string_view record, std::string_view id, int64_t rows) {
  ++offered_;
  if (offered_ == 1) firstRows_ = rows;
  if (full_) return false;
  const size_t joined = text_.size() + (taken_ > 0 ? separator_.size() : 0) + record.size();
  if (offered_ == 1 && !id.empty() && id.size() <= kLongestNamedId) firstId_ = std::string(id);
  if (joined > limit_) {
    full_ = true;
    if (taken_ == 0) {
      // Cut now, while the record is at hand; the room left beside both notes
      // decides where.
      const size_t room =
          noteRoom(firstId_.value_or(std::string())) + kNoteSeparator.size() + cutLine().size();
      const size_t budget = room < limit_ ? limit_ - room : 0;
      firstCut_ = std::string(record.substr(0, clusterPrefixLength(record, budget)));
    }
    return false;
  }
  if (taken_ > 0) text_ += separator_;
  text_ += record;
  if (++taken_ == 1) firstBytes_ = text_.size();
  takenRows_ += rows;
  // The room the last line needs depends on the id it would name, which is
  // this record's when the answer ends here.
  const std::string_view named = note_.readsOn ? id : std::string_view();
  if (text_.size() + noteRoom(named) <= limit_) {
    fittingBytes_ = text_.size();
    fittingCount_ = taken_;
    fittingRows_ = takenRows_;
    fittingId_ = named;
  }
  return true;
}

std::string BoundedAnswer::finish(int64_t notOffered) && {
  if (!full_) return std::move(text_);
  std::string answer;
  if (fittingCount_ > 0) {
    answer = std::move(text_);
    answer.resize(fittingBytes_);
  } else {
    if (!firstCut_) {
      // The first record fitted on its own but left no room for the notes.
      const size_t room =
          noteRoom(firstId_.value_or(std::string())) + kNoteSeparator.size() + cutLine().size();
      const std::string_view first = std::string_view(text_).substr(0, firstBytes_);
      firstCut_ = std::string(first.substr(0, clusterPrefixLength(first, limit_ - room)));
    }
    answer = std::move(*firstCut_);
    answer += kNoteSeparator;
    answer += cutLine();
  }
  const int64_t shown = fittingCount_ > 0 ? fittingCount_ : 1;
  if (const int64_t leftOut = offered_ - shown + notOffered; leftOut > 0) {
    answer += kNoteSeparator;
    answer += leftOutLine(leftOut, fittingCount_ > 0 ? fittingId_ : firstId_.value_or(""),
                          fittingCount_ > 0 ? fittingRows_ : firstRows_);
  }
  return answer;
}

}  // namespace parlino
