#include "tools/handlers.h"

#include <algorithm>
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
#include "tools/time_window.h"

namespace parlino {

using nlohmann::json;

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Where the texts of an answer's rows are cut: one byte past the answer's
// bound, so a text cut there still cannot fit, the answer is the one its
// whole text would give, and the cut falls after any place the answer could
// be cut at.
constexpr int64_t kCutTextBytes = static_cast<int64_t>(kAnswerBytes) + 1;

// What narrows a listing beside its words, as both listing tools take it,
// and the line that names its time window (empty without one).
struct Narrowing {
  RowFilter filter;
  std::string windowLine;
  // What a page after this one must be asked with as well.
  std::string readOnWith;
};

// The records as format renders them, within the answer bound less the
// `heading` bytes that stand before them.
// `offset`: the closest matches passed over before these, for a note that
// reads on by their ranking.
std::string bounded(const std::vector<Dictation>& dictations, const LeftOutNote& note,
                    size_t heading, const std::string& readOnWith, std::optional<int64_t> offset) {
  if (dictations.empty()) return format(dictations);
  BoundedAnswer answer(kRecordSeparator, note, heading, readOnWith, offset);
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

Narrowing narrowingArguments(const json& arguments, const ToolContext& context) {
  Narrowing narrowing;
  RowFilter& filter = narrowing.filter;
  const double now = secondsSince1970Now();
  // No bounds on days: 0 means "from now on", a negative count reaches into the future.
  if (const auto days = wholeNumberArgument(arguments, "days")) {
    filter.since = now - static_cast<double>(*days) * kSecondsPerDay;
  }
  // Every argument narrows: the later start of `days` and `since` holds.
  const TimeWindow window = timeWindow(arguments, context.zone, now);
  if (window.since)
    filter.since = std::max(filter.since.value_or(window.since->instant), window.since->instant);
  if (window.until) filter.until = window.until->instant;
  if (window.since || window.until) {
    narrowing.windowLine = windowHeading(window) + "\n";
    narrowing.readOnWith = window.since && window.until ? "the same `since` and `until`"
                           : window.since               ? "the same `since`"
                                                        : "the same `until`";
  }
  if (const auto app = namingArgument(arguments, "app", kAppComplaint)) {
    filter.appFolded = foldedForComparison(*app);
  }
  if (const auto before = namingArgument(arguments, "before", kBeforeComplaint)) {
    // Rows the app adds later have larger seqs, so the pages after this one
    // stay the same while it writes.
    const std::vector<int64_t> named = context.library.rowsNamed(*before);
    if (named.empty()) throw MCPError::invalidParams("No dictation with id " + *before + ".");
    if (named.size() > 1) {
      throw MCPError::invalidParams("More than one dictation has an id like " + *before +
                                    "; give `before` as the headers show it.");
    }
    filter.belowSeq = named.front();
  }
  return narrowing;
}

}  // namespace

std::string searchDictations(const json& arguments, const ToolContext& context) {
  const std::string query = trimmed(stringArgument(arguments, "query").value_or(""));
  if (query.empty()) throw MCPError::invalidParams("`query` is required.");
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  const Narrowing narrowing = narrowingArguments(arguments, context);
  // Not a number, a fraction or below 0: from the best match on.
  const int64_t offset =
      std::clamp<int64_t>(wholeNumberArgument(arguments, "offset").value_or(0), 0, kMaxOffset);
  const SearchResult result =
      context.library.searchOrClosest(query, limit, narrowing.filter, kCutTextBytes, offset);
  // Closest matches are in the order of their ranking, where `before`, which
  // reads on by age, would show some twice and skip others.
  const bool closest = result.closest.has_value() && !result.dictations.empty();
  const std::string heading = narrowing.windowLine + searchHeading(result, offset);
  return heading + bounded(result.dictations, kSearchLeftOut, heading.size(), narrowing.readOnWith,
                           closest ? std::optional<int64_t>(offset) : std::nullopt);
}

std::string recentDictations(const json& arguments, const ToolContext& context) {
  const Narrowing narrowing = narrowingArguments(arguments, context);
  const int64_t limit = intArgument(arguments, "limit", kDefaultLimit, kMaxLimit);
  // The rows come one at a time, and none is read once the answer is full.
  BoundedAnswer answer(kRecordSeparator, kRecentLeftOut, narrowing.windowLine.size(),
                       narrowing.readOnWith);
  bool empty = true;
  const int64_t notOffered = context.library.recent(
      limit, narrowing.filter, kCutTextBytes, [&](const Dictation& dictation) {
        empty = false;
        return answer.add(formatRecord(dictation), dictation.id);
      });
  if (empty) return narrowing.windowLine + format({});
  return narrowing.windowLine + std::move(answer).finish(notOffered);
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

std::string getDictation(const json& arguments, const ToolContext& context) {
  const auto id = stringArgument(arguments, "id");
  if (!id || id->empty()) throw MCPError::invalidParams("`id` is required.");
  if (auto text = dictationText(*id, context.library)) return std::move(*text);
  return "No dictation with id " + *id + ".";
}

std::string listDictionary(const json& /*arguments*/, const ToolContext& context) {
  BoundedAnswer answer("\n", kDictionaryLeftOut);
  bool empty = true;
  const int64_t notOffered = context.library.dictionary([&](const DictionaryEntry& entry) {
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
