/*
 * Puts into words how a search's closest matches were found and which near-copies stand behind one
 * of them. The heading grows as one sentence in a fixed order, and each optional clause brings its
 * own leading separator, so any of them can be absent without disturbing the rest. The line for
 * folded copies is built separately, from its ids alone. Neither changes the result or keeps state
 * between calls.
 */
#include "tools/search_answer.h"

#include <algorithm>

namespace parlino {

namespace {

// "a", "b", "c"; no word holds a double quote, so the quotes are unambiguous.
std::string quotedList(const std::vector<std::string>& words) {
  std::string list;
  for (const auto& word : words) {
    if (!list.empty()) list += ", ";
    list += '"';
    list += word;
    list += '"';
  }
  return list;
}

// 12345 as "12,345", as the heading reads to a person.
std::string grouped(int64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // for 12345 at i = 2, where 5 - 2 = 3. A minus sign would count as a digit, so counts must not
    // be negative.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// "the 11th", for the first match an answer shows after those passed over.
std::string ordinal(int64_t place) {
  // The last two digits decide first: 111 leaves 11 and takes "th", while 121 leaves 21, falls
  // through to its last digit 1 and takes "st".
  const int64_t tens = place % 100;
  const int64_t ones = place % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : ones == 1              ? "st"
                       : ones == 2              ? "nd"
                       : ones == 3              ? "rd"
                                                : "th";
  std::string text = grouped(place);
  text += suffix;
  return text;
}

}  // namespace

std::string foldedLine(const std::vector<std::string>& ids) {
  // An empty list would still give a line, one that says 0 more, so callers need at least one id.
  std::string line = "\n[" + std::to_string(ids.size()) + " more like this: ";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) line += ", ";
    line += "id ";
    line += ids[i];
  }
  return line + "]";
}

std::string searchHeading(const SearchResult& result, int64_t skipped) {
  if (!result.closest || result.dictations.empty()) return {};
  const ClosestWords& words = *result.closest;
  std::string heading =
      "No dictations found.\nClosest matches for " + quotedList(words.used) + ", best first";
  if (skipped > 0) {
    heading += ", from the ";
    heading += ordinal(skipped + 1);
    heading += " on";
  }
  if (!words.repaired.empty()) {
    heading += "; read ";
    for (size_t i = 0; i < words.repaired.size(); ++i) {
      if (i > 0) heading += ", ";
      heading +=
          quotedList({words.repaired[i].typed}) + " as " + quotedList({words.repaired[i].read});
    }
  }
  for (const WordSynonyms& word : words.synonyms) {
    heading += "; " + quotedList({word.word}) +
               (word.foundNowhere ? " read as " : " also read as ") + quotedList(word.read);
  }
  // Words of one kind share a line: "slack", "message" read as dictated in a
  // messaging app.
  for (size_t i = 0; i < words.apps.size(); ++i) {
    const std::string& app = words.apps[i].app;
    const auto earlier = words.apps.begin() + static_cast<ptrdiff_t>(i);
    // An app is written at its first appearance, with the words of all later entries gathered
    // there; a repeat is skipped, or its words would be named twice.
    if (std::any_of(words.apps.begin(), earlier,
                    [&](const AppReading& other) { return other.app == app; })) {
      continue;
    }
    std::vector<std::string> said;
    for (auto at = earlier; at != words.apps.end(); ++at) {
      if (at->app == app) said.push_back(at->word);
    }
    heading += "; " + quotedList(said) + " read as dictated in " + app;
  }
  if (std::any_of(result.folded.begin(), result.folded.end(),
                  [](const std::vector<std::string>& ids) { return !ids.empty(); })) {
    heading +=
        "; near-copies (the same words but for numbers, dates and times) are folded under the "
        "best of them, and `offset` counts them as shown";
  }
  if (!words.unknown.empty()) {
    heading += "; left out " + quotedList(words.unknown) + ", found nowhere";
  }
  if (const auto& held = words.byWordsHeld) {
    heading +=
        "; every word is in too many dictations to weigh, so those holding the most of "
        "them come first, newest first among as many";
    // Without newestScanned neither limit is mentioned, even when wholeLibrary is set.
    if (held->newestScanned && !held->wholeLibrary) {
      heading += ", looked for only among the newest ";
      heading += grouped(*held->newestScanned);
    } else if (held->newestScanned) {
      heading +=
          ": those holding all of them from the whole library, those holding fewer only from "
          "the newest ";
      heading += grouped(*held->newestScanned);
    }
  }
  return heading + ":\n\n";
}

}  // namespace parlino
