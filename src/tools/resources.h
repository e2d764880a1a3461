#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "library/library.h"

namespace parlino {

// The results of the resource requests, in both protocol eras: each
// dictation is a resource a person can attach to a conversation, named by
// dictationUri.

// A page of resources/list: the kResourcesPerPage newest finished dictations
// older than the one with seq `belowSeq` (from the newest when nothing),
// newest first, as recent_dictations lists them, and the nextCursor to the
// next page when there is one.
nlohmann::json resourcePage(Library& library, std::optional<int64_t> belowSeq);

// The result of resources/templates/list: the template of a dictation's URI.
nlohmann::json resourceTemplates();

// The result of resources/read for `uri`, whose dictation get_dictation
// answers with `text`.
nlohmann::json resourceContents(std::string_view uri, std::string text);

// The most values one completion holds.
inline constexpr int64_t kCompletionValues = 100;

// The result of completion/complete for the template's id: the ids that
// begin with `typed`, newest first, at most kCompletionValues, with how many
// there are (when the library could count them at little cost) and whether
// more than those shown.
nlohmann::json idCompletion(std::string_view typed, Library& library);

}  // namespace parlino
