#include "tools/handlers.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "text/canonical.h"
#include "text/folded.h"
#include "text/whitespace.h"
#include "tools/arguments.h"
#include "tools/bounded_answer.h"
#include "tools/format.h"
#include "tools/limits.h"
#include "tools/search_answer.h"

namespace parlino {

using nlohmann::json;

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Where the texts of an answer's rows are cut: one byte past the answer's
// bound, so a text cut there still cannot fit, the answer is the one its
// whole text would give, and the cut falls after any place the answer could
// be cut at.
constexpr int64_t kCutTextBytes = static_cast<int64_t>(kAnswerBytes) + 1;

// The records as format renders them, within the answer bound less the
// `heading` bytes that stand before them.
std::string bounded(const std::vector<Dictation>& dictations, const LeftOutNote& note,
                    size_t heading = 0) {
  if (dictations.empty()) return format(dictations);
  BoundedAnswer answer(kRecordSeparator, note, heading);
  size_t offered = 0;
  for (const auto& dictation : dictations) {
    ++offered;
    if (!answer.add(formatRecord(dictation), dictation.id)) break;
  }
  return std::move(answer).finish(static_cast<int64_t>(dictations.size() - offered));
}

double secondsSince1970Now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

constexpr const char* kAppComplaint = "`app` must be the name of an app, as the headers show it.";
constexpr const char* kBeforeComplaint =
    "`before` must be the id of a dictation, as the headers show it.";

// What narrows a listing beside its words, as both listing tools take it.
SearchFilter filterArguments(const json& arguments, Library& library) {
  SearchFilter filter;
  // No bounds on days: 0 means "from now on", a negative count reaches into the future.
  if (const auto days = wholeNumberArgument(arguments, "days")) {
    filter.since = secondsSince1970Now() - static_cast<double>(*days) * kSecondsPerDay;
  }
  if (const auto app = namingArgument(arguments, "app", kAppComplaint)) {
    filter.appFolded = foldedForComparison(*app);
  }
  if (const auto before = namingArgument(arguments, "before", kBeforeComplaint)) {
    // Found as get_dictation finds it; rows the app adds later have larger
    // seqs, so the pages after this one stay the same while it writes.
    const auto dictation = library.dictation(*before);
    if (!dictation) throw MCPError::invalidParams("No dictation with id " + *before + ".");
    filter.belowSeq = dictation->seq;
  }
  return filter;
}

}  // namespace

std::string searchDictations(const json& arguments, Library& library) {
  const std::string query = trimmed(stringArgument(arguments, "query").value_or(""));
  if (query.empty()) throw MCPError::invalidParams("`query` is required.");
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  const SearchFilter filter = filterArguments(arguments, library);
  const SearchResult result = library.searchOrClosest(query, limit, filter, kCutTextBytes);
  const std::string heading = searchHeading(result);
  return heading + bounded(result.dictations, kSearchLeftOut, heading.size());
}

std::string recentDictations(const json& arguments, Library& library) {
  const SearchFilter filter = filterArguments(arguments, library);
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  // The rows come one at a time, and none is read once the answer is full.
  BoundedAnswer answer(kRecordSeparator, kRecentLeftOut);
  bool empty = true;
  const int64_t notOffered =
      library.recent(limit, filter, kCutTextBytes, [&](const Dictation& dictation) {
        empty = false;
        return answer.add(formatRecord(dictation), dictation.id);
      });
  if (empty) return format({});
  return std::move(answer).finish(notOffered);
}

std::optional<std::string> dictationText(std::string_view id, Library& library) {
  const auto dictation = library.dictation(id);
  if (!dictation) return std::nullopt;
  std::string text = format({*dictation});
  if (dictation->rawText && !canonicallyEqual(*dictation->rawText, dictation->text)) {
    text += "\n\nRaw transcript:\n";
    text += *dictation->rawText;
  }
  return text;
}

std::string getDictation(const json& arguments, Library& library) {
  const auto id = stringArgument(arguments, "id");
  if (!id || id->empty()) throw MCPError::invalidParams("`id` is required.");
  if (auto text = dictationText(*id, library)) return std::move(*text);
  return "No dictation with id " + *id + ".";
}

std::string listDictionary(const json& /*arguments*/, Library& library) {
  BoundedAnswer answer("\n", kDictionaryLeftOut);
  bool empty = true;
  const int64_t notOffered = library.dictionary([&](const DictionaryEntry& entry) {
    empty = false;
    std::string line = entry.term;
    if (entry.replacement) {
      line += " \u2192 ";
      line += *entry.replacement;
    }
    return answer.add(line);
  });
  if (empty) return "The personal dictionary is empty.";
  return std::move(answer).finish(notOffered);
}

}  // namespace parlino
