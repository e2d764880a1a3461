#include "tools/handlers.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "text/canonical.h"
#include "text/whitespace.h"
#include "tools/arguments.h"
#include "tools/bounded_answer.h"
#include "tools/format.h"
#include "tools/limits.h"
#include "tools/narrowing.h"
#include "tools/search_answer.h"
#include "tools/time_window.h"

namespace parlino {

using nlohmann::json;

namespace {

// Where the texts of an answer's rows are cut: one byte past the answer's
// bound, so a text cut there still cannot fit, the answer is the one its
// whole text would give, and the cut falls after any place the answer could
// be cut at.
constexpr int64_t kCutTextBytes = static_cast<int64_t>(kAnswerBytes) + 1;

// The records as format renders them, within the answer bound less the
// `heading` bytes that stand before them.
// `offset`: the closest matches passed over before these, for a note that
// reads on by their ranking.
// `folded`: for each record, the ids of the near-copies folded under it
// (none: nothing was folded).
std::string bounded(const std::vector<Dictation>& dictations, const LeftOutNote& note,
                    size_t heading, const std::string& readOnWith, std::optional<int64_t> offset,
                    const std::vector<std::vector<std::string>>& folded = {}) {
  if (dictations.empty()) return format(dictations);
  BoundedAnswer answer(kRecordSeparator, note, heading, readOnWith, offset);
  size_t offered = 0;
  for (const auto& dictation : dictations) {
    const std::vector<std::string>* alike =
        offered < folded.size() && !folded[offered].empty() ? &folded[offered] : nullptr;
    ++offered;
    std::string record = formatRecord(dictation);
    if (alike != nullptr) record += foldedLine(*alike);
    const int64_t rows = 1 + (alike != nullptr ? std::ssize(*alike) : 0);
    if (!answer.add(record, dictation.id, rows)) break;
  }
  return std::move(answer).finish(static_cast<int64_t>(dictations.size() - offered));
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
                           closest ? std::optional<int64_t>(offset) : std::nullopt, result.folded);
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
