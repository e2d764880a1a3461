#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/sqlite/connection.h"

namespace parlino::sqlite {

// Reads the first bytes of one column's values, row after row, through
// SQLite's incremental I/O: only the pages that hold the bytes asked for are
// read, where a statement loads the whole value, megabytes and all, the moment
// it steps onto the row.
class ValueBytes {
 public:
  // `table` and `column` name a rowid table of the main schema and one of its
  // columns; both must outlive the reader.
  ValueBytes(Connection& connection, const char* table, const char* column)
      : connection_(connection), table_(table), column_(column) {}

  // Sets `into` to at most the first `bytes` bytes of the row's value, as
  // stored, and gives the value's whole size. The value must be text or a
  // blob: SQLite reads nothing else this way.
  int64_t read(int64_t rowid, int64_t bytes, std::string& into);

 private:
  struct Closer {
    void operator()(sqlite3_blob* blob) const noexcept { sqlite3_blob_close(blob); }
  };
  Connection& connection_;
  const char* table_;
  const char* column_;
  std::unique_ptr<sqlite3_blob, Closer> blob_;
};

// Whether a value of this typeof() ("text", "blob", "null", ...) is one a
// ValueBytes reads.
inline bool readsIncrementally(std::string_view type) {
  return type == "text" || type == "blob";
}

// Whether the library stores its texts in UTF-8, so that the bytes a
// ValueBytes reads of a text are those SQLite gives as its UTF-8 text (a
// library may be made in UTF-16, whose texts SQLite converts).
bool storedAsUtf8(Connection& connection);

}  // namespace parlino::sqlite
