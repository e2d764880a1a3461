#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parlino {

// The size in tokens of every row of the full-text index, read in one pass
// for one state of the index and kept beyond the connection, as the schema
// is: the closest matches' ranking needs the size of every row it scores
// exactly, and where thousands of rows hold only common words, looking each
// up costs more than reading them all once. The state is told by FTS5's
// own records of its totals (rows and tokens) and of its structure (its
// segments, rewritten by every write to the index), so a row the app adds,
// changes or removes, even one that only its -wal holds, shows as another
// state.
struct RowSizes {
  // A size that is not kept: too large for the table, or no row at all;
  // it is looked up instead.
  static constexpr uint16_t kLookUp = UINT16_MAX;

  bool read = false;
  std::string totals;  // the records they were read at
  std::string structure;
  int64_t first = 0;            // the seq of sizes[0]
  std::vector<uint16_t> sizes;  // by seq from `first`
};

}  // namespace parlino
