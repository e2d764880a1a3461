/*
 * Builds the JSON results of the resource requests. Listing and completion query the library,
 * while the template and contents results only wrap what is fixed or handed in. Paging carries its
 * state in the cursor, made from the seq of the last row listed.
 */
#include "tools/resources.h"

#include <nlohmann/json.hpp>

#include "tools/resource_listing.h"
#include "tools/resource_uri.h"
#include "tools/tool_names.h"

namespace parlino {

using nlohmann::json;

json resourcePage(Library& library, std::optional<int64_t> belowSeq) {
  RowFilter filter;
  filter.belowSeq = belowSeq;
  // An explicit array, so that a page without dictations reads as [] and not null.
  auto resources = json::array();
  std::optional<int64_t> lastSeq;
  bool more = false;
  // One row past the page tells whether there is a next one.
  library.recent(kResourcesPerPage + 1, filter, kNameTextBytes, [&](const Dictation& dictation) {
    // Reached only by the 51st row, which is noted but not listed; with exactly 50 rows left,
    // `more` stays false and no cursor is given.
    if (static_cast<int64_t>(resources.size()) == kResourcesPerPage) {
      more = true;
      return false;
    }
    resources.push_back(listedResource(dictation));
    // The last row listed, not the extra one: the next page takes rows below this seq and so
    // begins with the extra row.
    lastSeq = dictation.seq;
    return true;
  });
  json page = {{"resources", std::move(resources)}};
  if (more && lastSeq) page["nextCursor"] = pageCursor(*lastSeq);
  return page;
}

json resourceTemplates() {
  return {{"resourceTemplates",
           json::array({{{"uriTemplate", kDictationUriTemplate},
                         {"name", "dictation"},
                         {"title", "Dictation by id"},
                         {"description",
                          "One Parlino dictation, as " PARLINO_GET_DICTATION
                          " shows it: a header line with "
                          "its creation time (UTC), app and id, its text, and its raw transcript "
                          "when that differs. Type the start of an id to complete it."},
                         {"mimeType", "text/plain"}}})}};
}

json resourceContents(std::string_view uri, std::string text) {
  return {{"contents",
           json::array({{{"uri", uri}, {"mimeType", "text/plain"}, {"text", std::move(text)}}})}};
}

json idCompletion(std::string_view typed, Library& library) {
  const IdMatches matches = library.idsBeginningWith(typed, kCompletionValues);
  json completion = {{"values", matches.ids}, {"hasMore", matches.more}};
  // Left out when the library gives no total, so a client does not take an unknown count for zero.
  if (matches.total) completion["total"] = *matches.total;
  return {{"completion", std::move(completion)}};
}

}  // namespace parlino
