/*
 * Builds the candidate table paths from the program's path as text alone, without checking the
 * disk.
 */
#include "front/synonym_location.h"

namespace parlino {

namespace {

constexpr const char* kTable = "share/parlino-mcp/synonyms.tsv";

}  // namespace

std::vector<std::string> synonymTablePaths(const std::optional<std::string>& executable) {
  if (!executable) return {};
  const size_t slash = executable->rfind('/');
  if (slash == std::string::npos) return {};
  // The slash stays, so "/p" gives "/" and "/a/bin/p" gives "/a/bin/".
  const std::string folder = executable->substr(0, slash + 1);
  return {folder + "../" + kTable, folder + kTable};
}

}  // namespace parlino
