#include "library/sqlite/value_bytes.h"

#include <algorithm>

#include "library/sqlite/sqlite_statements.h"

namespace parlino::sqlite {

int64_t ValueBytes::read(int64_t rowid, int64_t bytes, std::string& into) {
  // Moving an open handle to another row skips compiling its statement again.
  int rc = SQLITE_OK;
  if (blob_) {
    rc = sqlite3_blob_reopen(blob_.get(), rowid);
    // A handle that failed to move is left aborted, good for nothing but closing.
    if (rc != SQLITE_OK) blob_.reset();
  } else {
    sqlite3_blob* blob = nullptr;
    rc = sqlite3_blob_open(connection_.handle(), "main", table_, column_, rowid, 0, &blob);
    blob_.reset(blob);
  }
  if (rc != SQLITE_OK) connection_.raise(rc);
  const int64_t size = sqlite3_blob_bytes(blob_.get());
  into.resize(static_cast<size_t>(std::clamp<int64_t>(bytes, 0, size)));
  rc = sqlite3_blob_read(blob_.get(), into.data(), static_cast<int>(into.size()), 0);
  if (rc != SQLITE_OK) connection_.raise(rc);
  return size;
}

bool storedAsUtf8(Connection& connection) {
  Statement encoding = connection.prepare(statements::encoding);
  return encoding.step() && encoding.bytes(statements::encodingRow::kEncoding) == "UTF-8";
}

}  // namespace parlino::sqlite
