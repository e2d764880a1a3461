/*
 * Builds the catalogue of tools: a constant table ties each tool's name and texts to the function
 * that writes its input schema, the handler that runs it and the arguments of its probe. The table
 * holds function pointers rather than finished schemas because some descriptions name the user's
 * time zone, known only at run time, so a schema is made anew on each call. Small builders for
 * single arguments are shared, which keeps an argument worded alike in every tool that takes it.
 * The schemas only announce ranges and defaults; nothing here checks a call against them.
 */
#include "tools/tool_table.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/handlers.h"
#include "tools/limits.h"
#include "tools/tool_names.h"

namespace parlino {

namespace {

using nlohmann::json;

json limitSchema() {
  return {{"type", "integer"}, {"minimum", 1}, {"maximum", kMaxLimit}, {"default", kDefaultLimit}};
}

json daysSchema() {
  // No default is announced, unlike for `limit`: leaving `days` out sets no period.
  return {{"type", "integer"},
          {"description", "Only dictations from the last N days."},
          {"minimum", kMinDays},
          {"maximum", kMaxDays}};
}

json appSchema() {
  return {{"type", "string"},
          {"description",
           "Only dictations made in this app, named as the headers show it (\"Slack\"); any "
           "case."}};
}

json beforeSchema() {
  // An id marks the place rather than a count, so dictations added at the top between two calls do
  // not shift the next page.
  return {{"type", "string"},
          {"description",
           "For the next page, the id of the last dictation shown: the answer goes on after "
           "it."}};
}

json offsetSchema() {
  // After a page of 10 matches with 2 near-copies named under them, the next offset is 12, not 10.
  return {{"type", "integer"},
          {"description",
           "For the next page of closest matches (an answer that began \"No dictations "
           "found.\"): how many of them were shown so far, each id named under one as a "
           "near-copy counted too. They are in order of relevance, not of time, so `before` does "
           "not page them."},
          {"minimum", 0},
          {"maximum", kMaxOffset},
          {"default", 0}};
}

// One end of a time window: `meaning` says which rows it keeps and the forms
// it takes; the zone the days are read in follows.
json windowEndSchema(const char* meaning, const UserZone& zone) {
  // `meaning` must come without a full stop, since the zone phrase is joined on after a semicolon.
  return {{"type", "string"},
          {"description", std::string(meaning) + "; " + zonePhrase(zone) + "."}};
}

json sinceSchema(const UserZone& zone) {
  // The local time and the instant are one moment in a zone at +01:00: 09:30 there is 08:30Z.
  return windowEndSchema(
      "Only dictations from this time on: a date (2026-03-10, from the start of that day), a "
      "local time (2026-03-10T09:30), an instant (2026-03-10T08:30:00Z or +01:00), \"today\" or "
      "\"yesterday\"",
      zone);
}

json untilSchema(const UserZone& zone) {
  // The end itself is excluded, yet a bare date takes in its whole day: `since` and `until` both
  // 2026-03-10 ask for that one day, up to 2026-03-11 00:00.
  return windowEndSchema(
      "Only dictations before this time: a date (2026-03-10, through the end of that day), a "
      "local time (2026-03-10T18:00), an instant (2026-03-10T17:00:00Z or +01:00), \"today\" or "
      "\"yesterday\"",
      zone);
}

json searchSchema(const UserZone& zone) {
  // One-element braces such as {"query"} become a JSON array, the form `required` needs.
  return {
      {"type", "object"},
      {"properties",
       {{"query",
         {{"type", "string"},
          {"description", "Words to look for. Prefixes match: \"deploy\" finds \"deployment\"."}}},
        {"limit", limitSchema()},
        {"days", daysSchema()},
        {"since", sinceSchema(zone)},
        {"until", untilSchema(zone)},
        {"app", appSchema()},
        {"before", beforeSchema()},
        {"offset", offsetSchema()}}},
      {"required", {"query"}}};
}

json recentSchema(const UserZone& zone) {
  // Without a `required` list, a call with no arguments fits the schema.
  return {{"type", "object"},
          {"properties",
           {{"limit", limitSchema()},
            {"days", daysSchema()},
            {"since", sinceSchema(zone)},
            {"until", untilSchema(zone)},
            {"app", appSchema()},
            {"before", beforeSchema()}}}};
}

json overviewSchema(const UserZone& zone) {
  // The answer is counts, not pages, so `limit`, `before` and `offset` are left out; `query` is
  // optional here, unlike in the search.
  return {{"type", "object"},
          {"properties",
           {{"days", daysSchema()},
            {"since", sinceSchema(zone)},
            {"until", untilSchema(zone)},
            {"app", appSchema()},
            {"query",
             {{"type", "string"},
              {"description",
               "Only dictations holding these words, as search_dictations finds them (exact "
               "matches only)."}}}}}};
}

// The zone goes unused, but the parameter must stay for the function to fit Tool::inputSchema.
json getSchema(const UserZone& /*zone*/) {
  return {{"type", "object"}, {"properties", {{"id", {{"type", "string"}}}}}, {"required", {"id"}}};
}

json dictionarySchema(const UserZone& /*zone*/) {
  // json::object() is spelled out because empty braces would give null.
  return {{"type", "object"}, {"properties", json::object()}};
}

// The search's probe looks for a word whose finding nothing is as good as
// finding something: what counts is that the index answers.
constexpr Tool kTools[] = {
    {PARLINO_SEARCH_DICTATIONS, "Search dictations",
     "Full-text search over everything the user dictated with Parlino (newest first). Use it to "
     "find what they said about a topic, a person or a project.",
     searchSchema, searchDictations, R"({"query": "parlino", "limit": 1})", true},
    {PARLINO_RECENT_DICTATIONS, "Recent dictations",
     "The user's latest dictations, newest first. Optionally only the last N days.", recentSchema,
     recentDictations, R"({"limit": 1})"},
    {PARLINO_GET_DICTATION, "Get a dictation",
     "One dictation by id, with its cleaned text and the raw transcript.", getSchema, getDictation,
     R"({"id": "CHECK"})"},
    {PARLINO_LIST_DICTIONARY, "Personal dictionary",
     "The user's custom words and replacements (names, brands, jargon), useful for spelling "
     "things the way they do.",
     dictionarySchema, listDictionary, "{}"},
    {PARLINO_DICTATION_OVERVIEW, "Dictation overview",
     "Counts and topics of the user's dictations over a period: how many, in which apps, on which "
     "days and hours, and the words that stand out. Use it first for questions about a period; "
     "then search or read.",
     overviewSchema, dictationOverview, "{}"},
};

}  // namespace

std::span<const Tool> toolTable() {
  // The span views a static array, so it stays valid for the whole run.
  return kTools;
}

// Compares the characters, not the pointers, and exactly: "Recent_Dictations" finds nothing.
const Tool* findTool(std::string_view name) {
  const auto found = std::find_if(std::begin(kTools), std::end(kTools),
                                  [&](const Tool& tool) { return tool.name == name; });
  // The end must be ruled out before dereferencing. The pointer leads into the table, so the
  // caller never frees it.
  return found == std::end(kTools) ? nullptr : &*found;
}

}  // namespace parlino
