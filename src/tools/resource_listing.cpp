#include "tools/resource_listing.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "text/clusters.h"
#include "text/whitespace.h"
#include "tools/format.h"
#include "tools/resource_uri.h"

namespace parlino {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kCursorPrefix = "dictations-before-";

size_t codePointCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string resourceName(std::string_view text, std::string_view id) {
  std::string line = collapsedWhitespace(text);
  if (line.empty()) return "Dictation " + std::string(id);
  if (codePointCount(line) <= kNameCharacters) return line;
  // The room left beside the ellipsis, which is one character.
  const size_t room = kNameCharacters - 1;
  size_t used = 0;
  size_t fits = 0;     // where the last cluster that fits ends
  size_t wordEnd = 0;  // where the last word that fits ends, before a blank
  forEachCluster(line, [&](std::string_view cluster, size_t offset) {
    // A blank ends the word before it, also where the room runs out.
    if (cluster == " ") wordEnd = offset;
    used += codePointCount(cluster);
    if (used > room) return false;
    fits = offset + cluster.size();
    return true;
  });
  line.resize(wordEnd > 0 ? wordEnd : fits);
  line += kEllipsis;
  return line;
}

nlohmann::json listedResource(const Dictation& dictation) {
  std::string description = isoFormatter(dictation.createdAt);
  if (dictation.appName) {
    description += " \u00B7 ";
    description += *dictation.appName;
  }
  return {{"uri", dictationUri(dictation.id)},
          {"name", resourceName(dictation.text, dictation.id)},
          {"description", std::move(description)},
          {"mimeType", "text/plain"}};
}

std::string pageCursor(int64_t seq) {
  return std::string(kCursorPrefix) + std::to_string(seq);
}

std::optional<int64_t> cursorSeq(std::string_view cursor) {
  if (!cursor.starts_with(kCursorPrefix)) return std::nullopt;
  cursor.remove_prefix(kCursorPrefix.size());
  // Only the spelling pageCursor writes: no plus sign, no leading zeros.
  const std::string_view digits = cursor.starts_with('-') ? cursor.substr(1) : cursor;
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || cursor == "-0") {
    return std::nullopt;
  }
  int64_t seq = 0;
  const auto [end, error] = std::from_chars(cursor.data(), cursor.data() + cursor.size(), seq);
  if (error != std::errc() || end != cursor.data() + cursor.size()) return std::nullopt;
  return seq;
}

}  // namespace parlino
