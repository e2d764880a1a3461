#include "tools/catalogue.h"

#include <nlohmann/json.hpp>

#include "tools/limits.h"

namespace parlino {

namespace {

using nlohmann::json;

json limitSchema() {
  return {{"type", "integer"}, {"minimum", 1}, {"maximum", kMaxLimit}, {"default", kDefaultLimit}};
}

json tool(const char* name, const char* title, const char* description, json inputSchema) {
  return {{"name", name},
          {"title", title},
          {"description", description},
          {"inputSchema", std::move(inputSchema)},
          {"annotations", {{"readOnlyHint", true}, {"openWorldHint", false}}}};
}

}  // namespace

json catalogue() {
  return json::array({
      tool("search_dictations", "Search dictations",
           "Full-text search over everything the user dictated with Parlino (newest first). Use "
           "it to find what they said about a topic, a person or a project.",
           {{"type", "object"},
            {"properties",
             {{"query",
               {{"type", "string"},
                {"description",
                 "Words to look for. Prefixes match: \"deploy\" finds \"deployment\"."}}},
              {"limit", limitSchema()}}},
            {"required", {"query"}}}),
      tool("recent_dictations", "Recent dictations",
           "The user's latest dictations, newest first. Optionally only the last N days.",
           {{"type", "object"},
            {"properties",
             {{"limit", limitSchema()},
              {"days",
               {{"type", "integer"},
                {"description", "Only dictations from the last N days."},
                {"minimum", kMinDays},
                {"maximum", kMaxDays}}}}}}),
      tool("get_dictation", "Get a dictation",
           "One dictation by id, with its cleaned text and the raw transcript.",
           {{"type", "object"},
            {"properties", {{"id", {{"type", "string"}}}}},
            {"required", {"id"}}}),
      tool("list_dictionary", "Personal dictionary",
           "The user's custom words and replacements (names, brands, jargon), useful for spelling "
           "things the way they do.",
           {{"type", "object"}, {"properties", json::object()}}),
  });
}

}  // namespace parlino
