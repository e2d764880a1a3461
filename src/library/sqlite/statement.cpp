/*
 * Carries a prepared statement through its cycle: a rebind resets it and hands each value to the
 * bind overload of its type, step moves to a row, and the column readers take values from that
 * row. SQLite's failures in binding and stepping go to the connection's raise, while values that
 * do not match the parameters are a std::logic_error. Parameters count from 1, columns from 0.
 */
#include "library/sqlite/statement.h"

#include <stdexcept>

#include "library/sqlite/connection.h"
#include "text/utf8.h"

namespace parlino::sqlite {

void Statement::rebind(std::span<const Value> values) {
  sqlite3_stmt* raw = statement_.get();
  // SQLite refuses to bind while a statement is on a row. The result repeats the last step's
  // failure, which step has already raised.
  sqlite3_reset(raw);
  // A reset keeps old bindings, so a short list would leave the previous run's values in place.
  if (sqlite3_bind_parameter_count(raw) != static_cast<int>(values.size())) {
    throw std::logic_error("a statement was given the wrong number of values");
  }
  int position = 1;
  for (const Value& value : values) {
    std::visit([&](const auto& bound) { bind(position, bound); }, value);
    ++position;
  }
}

void Statement::rebind(std::span<const Named> values) {
  sqlite3_stmt* raw = statement_.get();
  sqlite3_reset(raw);
  // SQLite gives one index to every use of a name, so the count of
  // parameters is the count of distinct names.
  if (sqlite3_bind_parameter_count(raw) != static_cast<int>(values.size())) {
    throw std::logic_error("a statement was given the wrong number of named values");
  }
  // One bit per position bound: position 3 sets bit 2. Two values for :a where :a and :b are
  // wanted pass the count, but the second finds its bit set.
  uint64_t bound = 0;
  for (const Named& value : values) {
    const int position = sqlite3_bind_parameter_index(raw, value.name);
    // Zero means an unknown name; it and positions past 64 are ruled out before the shift, which
    // would be undefined for them.
    if (position == 0 || position > 64 || ((bound >> (position - 1)) & 1) != 0) {
      throw std::logic_error(std::string("a statement has no parameter, or two values, for ") +
                             value.name);
    }
    bound |= uint64_t{1} << (position - 1);
    std::visit([&](const auto& v) { bind(position, v); }, value.value);
  }
}

void Statement::bind(int position, Null) {
  if (const int rc = sqlite3_bind_null(statement_.get(), position); rc != SQLITE_OK) {
    connection_->raise(rc);
  }
}

void Statement::bind(int position, int64_t value) {
  if (const int rc = sqlite3_bind_int64(statement_.get(), position, value); rc != SQLITE_OK) {
    connection_->raise(rc);
  }
}

void Statement::bind(int position, double value) {
  if (const int rc = sqlite3_bind_double(statement_.get(), position, value); rc != SQLITE_OK) {
    connection_->raise(rc);
  }
}

void Statement::bind(int position, std::string_view text) {
  // Where it lies: an id can be megabytes long, and a statement binds it
  // several times.
  const int rc = sqlite3_bind_text64(statement_.get(), position, text.data(), text.size(),
                                     SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK) connection_->raise(rc);
}

void Statement::bind(int position, Blob blob) {
  // SQLite copies the bytes here, so unlike a text they need not outlive the call.
  const int rc = sqlite3_bind_blob64(statement_.get(), position, blob.bytes.data(),
                                     blob.bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) connection_->raise(rc);
}

void Statement::bind(int position, Pointer pointer) {
  const int rc =
      sqlite3_bind_pointer(statement_.get(), position, pointer.address, pointer.type, nullptr);
  if (rc != SQLITE_OK) connection_->raise(rc);
}

bool Statement::step() {
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_->raise(rc);
}

// The bindings stay, so another step runs with the same values.
void Statement::reset() {
  sqlite3_reset(statement_.get());
}

int Statement::columnCount() const {
  return sqlite3_column_count(statement_.get());
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

// NULL reads as 0; isNull tells them apart.
int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_.get(), column);
}

std::string_view Statement::bytes(int column) const {
  // This call comes before the length because it may convert the value to UTF-8, changing its
  // size.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  if (data == nullptr) return {};
  return {data, static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

std::string_view Statement::blob(int column) const {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
  // An empty blob also gives a null pointer.
  if (data == nullptr) return {};
  return {data, static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

std::optional<std::string> Statement::text(int column) const {
  if (sqlite3_column_text(statement_.get(), column) == nullptr) return std::nullopt;
  return sanitizeUtf8(bytes(column));
}

}  // namespace parlino::sqlite
