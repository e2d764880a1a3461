#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The planted dictations of the quality benchmark and the questions asked
// about them, as bench/quality_questions.json holds them. The generator
// writes the dictations into a library; the benchmark asks the questions.
namespace parlino {

struct QualityQuestion {
  std::string kind;     // "natural", "keywords", "variant" or "app"
  std::string variant;  // for a variant: "form", "misspelling" or "synonym"
  std::string text;
};

struct PlantedDictation {
  std::string id;
  int ageDays = 0;  // days before the library's last day
  std::string app;
  std::string text;
  // Lower-case starts of words that together only this dictation holds.
  std::vector<std::string> distinct;
  // Other dictations on the same subject, which the questions are not about.
  std::vector<std::string> related;
  // Near-copies of a recurring reminder on the same subject: templates whose
  // {date}, {day} and {time} the generator fills with another value each
  // time it writes one.
  std::vector<std::string> copies;
  std::vector<QualityQuestion> questions;
};

inline constexpr std::string_view kQuestionKinds[] = {"natural", "keywords", "variant", "app"};
// The kinds every planted dictation is asked about; "app" (a sentence that
// names the kind of app it was dictated in rather than its words) only some.
inline constexpr std::string_view kRequiredKinds[] = {"natural", "keywords", "variant"};
inline constexpr std::string_view kVariantKinds[] = {"form", "misspelling", "synonym"};

// Reads and checks the file: unique ids, known kinds, every dictation asked
// about in every required kind, distinct words that its own text holds and no other
// text, planted or related, holds too. Throws std::runtime_error saying what
// is wrong.
std::vector<PlantedDictation> loadQualitySet(const std::string& path);

// Finds the planted dictations whose distinct words all start some word of a
// text, so the generator can keep them unique. Refers to `planted`, which
// must outlive it.
class DistinctWords {
 public:
  explicit DistinctWords(const std::vector<PlantedDictation>& planted);

  // The indexes of the planted dictations whose distinct words the text
  // all holds; mostly none.
  std::vector<size_t> heldBy(std::string_view text);

 private:
  // A distinct word, the dictation it belongs to and its bit among that
  // dictation's words.
  std::unordered_map<std::string_view, std::vector<std::pair<size_t, unsigned>>> starts_;
  std::vector<unsigned> allBits_;
  std::vector<unsigned> seen_;   // per dictation, reused between texts
  std::vector<size_t> touched_;  // the dictations `seen_` holds bits of
  std::vector<size_t> lengths_;  // the lengths of the distinct words, ascending
  std::string lower_;
};

}  // namespace parlino
