#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "library/records.h"

namespace parlino {

// How many dictations one page of resources/list holds.
inline constexpr int64_t kResourcesPerPage = 50;

// The most characters (code points) a listed dictation's name holds: enough
// for a person to tell one from the next in a client's menu.
inline constexpr size_t kNameCharacters = 60;

// How many bytes of a text are read for its name: far more than its first
// kNameCharacters characters take, however its blanks run.
inline constexpr int64_t kNameTextBytes = 1024;

// The name a listed dictation goes by: the first words of its text on one
// line, at most kNameCharacters characters; a longer text is cut after the
// last whole word that fits, or between two characters when its first word
// alone is longer, and "…" marks the cut. A text of blanks only gives
// "Dictation {id}".
std::string resourceName(std::string_view text, std::string_view id);

// The entry of resources/list for a dictation whose text may be cut after
// its first kNameTextBytes bytes: uri, name, description (its creation time
// in UTC and its app, as the tools' headers show them) and mimeType.
nlohmann::json listedResource(const Dictation& dictation);

// The nextCursor that asks for the dictations older than the one with this
// seq, and the seq a cursor names; nothing for any text not made by
// pageCursor.
std::string pageCursor(int64_t seq);
std::optional<int64_t> cursorSeq(std::string_view cursor);

}  // namespace parlino
