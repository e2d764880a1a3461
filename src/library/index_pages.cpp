#include "library/index_pages.h"

#include <algorithm>

#include "library/statements.h"

namespace parlino {

namespace {

// FTS5 keys the entries of its main index by '0' and the token.
constexpr char kMainIndex = '0';

}  // namespace

void IndexPages::refresh() {
  if (!version_) {
    version_ = library_.prepare(statements::dataVersion);
    before_ = library_.prepare(statements::indexPageBefore, std::array<Library::Value, 2>{});
    from_ = library_.prepare(statements::indexPageFrom, std::array<Library::Value, 2>{});
  }
  sqlite3_reset(version_.get());
  const int64_t version =
      library_.step(version_.get()) ? sqlite3_column_int64(version_.get(), 0) : -1;
  sqlite3_reset(version_.get());
  if (version == dataVersion_ && version != -1) return;
  segments_.clear();
  const Library::Value first[] = {int64_t{-1}};
  Library::Statement next = library_.prepare(statements::indexSegment, first);
  while (library_.step(next.get())) {
    const int64_t segment = sqlite3_column_int64(next.get(), 0);
    segments_.emplace_back(segment, sqlite3_column_int64(next.get(), 1));
    const Library::Value after[] = {segment};
    library_.rebind(next, after);
  }
  dataVersion_ = version;
}

int64_t IndexPages::page(Library::Statement& statement, int64_t segment, const std::string& key,
                         int64_t otherwise) {
  const Library::Value values[] = {segment, Library::Blob{key}};
  library_.rebind(statement, values);
  int64_t found = otherwise;
  if (library_.step(statement.get()) && sqlite3_column_type(statement.get(), 0) != SQLITE_NULL) {
    found = sqlite3_column_int64(statement.get(), 0);
  }
  // A statement kept between searches must not keep its read open.
  sqlite3_reset(statement.get());
  return found;
}

double IndexPages::pages(const std::string& token, bool prefix) {
  refresh();
  const std::string low = kMainIndex + token;
  std::string high = low;
  if (prefix) {
    // The first key past every key that starts with `low`.
    while (static_cast<unsigned char>(high.back()) == 0xFF) high.pop_back();
    high.back() = static_cast<char>(static_cast<unsigned char>(high.back()) + 1);
  } else {
    high.push_back('\0');
  }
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
