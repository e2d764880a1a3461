#pragma once

#include <optional>
#include <string>
#include <vector>

namespace parlino {

// Where the synonym table the build makes of WordNet may lie, first found
// first read: installed beside the program (PREFIX/bin/parlino-mcp reads
// PREFIX/share/parlino-mcp/synonyms.tsv), or in the build tree, where the
// program and share/ are siblings. Nothing where the program's own path is
// unknown: the table is optional, and guessing could read a stranger's.
std::vector<std::string> synonymTablePaths(const std::optional<std::string>& executable);

}  // namespace parlino
