#include "library/search/index_pages.h"

#include <algorithm>

#include "library/mcp_error.h"
#include "library/search/search_statements.h"
#include "library/sqlite/result_code.h"

namespace parlino {

namespace {

// FTS5 keys the entries of its main index by '0' and the token.
constexpr char kMainIndex = '0';

}  // namespace

void IndexPages::refresh() {
  if (!version_) {
    const sqlite::Named unset[] = {{":segment", int64_t{0}}, {":key", int64_t{0}}};
    version_ = connection_.prepare(statements::dataVersion);
    before_ = connection_.prepare(statements::indexPageBefore, unset);
    from_ = connection_.prepare(statements::indexPageFrom, unset);
  }
  version_.reset();
  const int64_t version =
      version_.step() ? version_.integer(statements::dataVersionRow::kVersion) : -1;
  version_.reset();
  if (version == dataVersion_ && version != -1) return;
  using namespace statements::indexSegmentRow;
  segments_.clear();
  const sqlite::Named first[] = {{":after", int64_t{-1}}};
  sqlite::Statement next = connection_.prepare(statements::indexSegment, first);
  while (next.step()) {
    const int64_t segment = next.integer(kSegment);
    segments_.emplace_back(segment, next.integer(kLastPage));
    const sqlite::Named after[] = {{":after", segment}};
    next.rebind(after);
  }
  dataVersion_ = version;
}

int64_t IndexPages::page(sqlite::Statement& statement, int64_t segment, const std::string& key,
                         int64_t otherwise) {
  using namespace statements::indexPageRow;
  const sqlite::Named values[] = {{":segment", segment}, {":key", sqlite::Blob{key}}};
  statement.rebind(values);
  int64_t found = otherwise;
  if (statement.step() && !statement.isNull(kPage)) {
    found = statement.integer(kPage);
  }
  // A statement kept between searches must not keep its read open.
  statement.reset();
  return found;
}

std::optional<double> IndexPages::pages(const std::string& token, bool prefix) {
  try {
    return count(token, prefix);
  } catch (const MCPError& error) {
    if (sqlite::primaryCode(error.sqliteCode()) == SQLITE_INTERRUPT) throw;
    // Prepared again next time, on a layout read afresh.
    version_ = {};
    dataVersion_ = -1;
    return std::nullopt;
  }
}

std::string pastPrefix(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (!prefix.empty()) {
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  }
  return prefix;
}

double IndexPages::count(const std::string& token, bool prefix) {
  refresh();
  const std::string low = kMainIndex + token;
  // The first key past every key that starts with `low`, or past `low` alone.
  const std::string high = prefix ? pastPrefix(low) : low + '\0';
  double total = 0;
  for (const auto& [segment, last] : segments_) {
    // The token's entries start on the page of the last key before it and
    // end before the first page that starts past them.
    const int64_t start = page(before_, segment, low, 1);
    const int64_t end = page(from_, segment, high, last + 1);
    total += static_cast<double>(std::max<int64_t>(end - start - 1, 0));
  }
  return total;
}

}  // namespace parlino
