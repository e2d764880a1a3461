#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/sqlite/connection.h"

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
//
// At a million rows the pass costs as much as some sixty thousand sizes
// looked up one at a time, more than most rankings look up: a ranking that
// looks up many only asks for it (`wanted`), and the pass runs once the
// answer is out, while no request waits (readWantedRowSizes). It stops when
// one comes, keeping the rows it read in seq order, and goes on from there
// the next time.
struct RowSizes {
  // A size that is not kept: too large for the table, or no row at all;
  // it is looked up instead.
  static constexpr uint16_t kLookUp = UINT16_MAX;

  bool read = false;    // the pass reached the last row, or gave up
  bool wanted = false;  // a ranking at this state would use every row's size
  std::string totals;   // the records they were read at
  std::string structure;
  int64_t first = 0;            // the seq of sizes[0]
  std::vector<uint16_t> sizes;  // by seq from `first`

  // Whether a ranking wants the pass and it has not reached the last row.
  bool pending() const { return wanted && !read; }

  // The kept size of row `seq`, kLookUp when none is.
  uint16_t of(int64_t seq) const {
    if (seq < first || seq - first >= static_cast<int64_t>(sizes.size())) return kLookUp;
    return sizes[static_cast<size_t>(seq - first)];
  }
};

// Makes the aggregate the pass runs inside SQLite exist on `connection`
// (the library does so when it opens); SQLite's result code.
int defineRowSizesFunction(sqlite::Connection& connection);

// FTS5's totals record of the index (its rows, then its tokens per column,
// as varints), nothing when it has none; and `kept`, when given, made that
// of the state the totals and structure records name: what was kept for
// another state is no guide to this one.
std::optional<std::string> readIndexTotals(sqlite::Connection& connection, RowSizes* kept);

// Reads the sizes of the rows past those `kept` holds, in one pass, of the
// index's `rows` rows, up to `most` rows past the first; should seqs lie
// further apart, or a row come before the first, none is kept and each is
// looked up. `stop`, when given, is asked every few thousand rows whether to
// stop; the rows read so far are kept.
void readRowSizes(sqlite::Connection& connection, RowSizes& kept, int64_t rows, int64_t most,
                  const std::function<bool()>& stop = {});

// The pass a ranking asked for at the index's current state, as readRowSizes
// reads it, inside the caller's read transaction; nothing when none was
// asked for, or the index is no longer at the state it was asked at.
void readWantedRowSizes(sqlite::Connection& connection, RowSizes& kept, int64_t most,
                        const std::function<bool()>& stop);

// The sum of the varints from `offset` on: FTS5 keeps a size per column.
int64_t varintSum(std::string_view bytes, size_t offset);

// Reads one varint as SQLite and FTS5 write it (big-endian groups of seven
// bits, the ninth byte whole) from `bytes` at `offset`, moving past it; 0
// past the end.
uint64_t readVarint(std::string_view bytes, size_t& offset);

}  // namespace parlino
