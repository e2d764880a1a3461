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
  if (result.leftOut.empty() || result.dictations.empty()) return {};
  return "No dictations found.\nClosest matches, keeping " + quotedList(result.kept) +
         " and leaving out " + quotedList(result.leftOut) + ":\n\n";
}

}  // namespace parlino
