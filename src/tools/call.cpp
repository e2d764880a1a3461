#include "tools/call.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "text/canonical.h"
#include "text/whitespace.h"
#include "tools/arguments.h"
#include "tools/format.h"
#include "tools/limits.h"
#include "tools/search_answer.h"

namespace parlino {

namespace {

using nlohmann::json;

constexpr double kSecondsPerDay = 86400.0;

double secondsSince1970Now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string searchDictations(const json& arguments, Library& library) {
  const std::string query = trimmed(stringArgument(arguments, "query").value_or(""));
  if (query.empty()) throw MCPError::invalidParams("`query` is required.");
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  return formatSearch(library.searchOrClosest(query, limit));
}

std::string recentDictations(const json& arguments, Library& library) {
  std::optional<double> since;
  // No bounds on days: 0 means "from now on", a negative count reaches into the future.
  if (const auto days = wholeNumberArgument(arguments, "days")) {
    since = secondsSince1970Now() - static_cast<double>(*days) * kSecondsPerDay;
  }
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  return format(library.recent(limit, since));
}

std::string getDictation(const json& arguments, Library& library) {
  const auto id = stringArgument(arguments, "id");
  if (!id || id->empty()) throw MCPError::invalidParams("`id` is required.");
  const auto dictation = library.dictation(*id);
  if (!dictation) return "No dictation with id " + *id + ".";
  std::string text = format({*dictation});
  if (dictation->rawText && !canonicallyEqual(*dictation->rawText, dictation->text)) {
    text += "\n\nRaw transcript:\n";
    text += *dictation->rawText;
  }
  return text;
}

std::string listDictionary(Library& library) {
  const auto entries = library.dictionary();
  if (entries.empty()) return "The personal dictionary is empty.";
  std::string text;
  for (const auto& entry : entries) {
    // An entry may have an empty term, so the text's length says nothing.
    if (&entry != &entries.front()) text += '\n';
    text += entry.term;
    if (entry.replacement) {
      text += " \u2192 ";
      text += *entry.replacement;
    }
  }
  return text;
}

}  // namespace

std::string callTool(const std::string& name, const json& arguments, Library& library) {
  if (name == "search_dictations") return searchDictations(arguments, library);
  if (name == "recent_dictations") return recentDictations(arguments, library);
  if (name == "get_dictation") return getDictation(arguments, library);
  if (name == "list_dictionary") return listDictionary(library);
  throw MCPError::invalidParams("Unknown tool " + name + ".");
}

}  // namespace parlino
