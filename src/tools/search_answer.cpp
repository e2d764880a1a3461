#include "tools/search_answer.h"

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

}  // namespace

std::string searchHeading(const SearchResult& result) {
  if (!result.closest || result.dictations.empty()) return {};
  const ClosestWords& words = *result.closest;
  std::string heading =
      "No dictations found.\nClosest matches for " + quotedList(words.used) + ", best first";
  if (!words.repaired.empty()) {
    heading += "; read ";
    for (size_t i = 0; i < words.repaired.size(); ++i) {
      if (i > 0) heading += ", ";
      heading +=
          quotedList({words.repaired[i].typed}) + " as " + quotedList({words.repaired[i].read});
    }
  }
  if (!words.unknown.empty()) {
    heading += "; left out " + quotedList(words.unknown) + ", found nowhere";
  }
  return heading + ":\n\n";
}

}  // namespace parlino
