#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace parlino::sqlite {

class Connection;

// Bytes bound as a blob rather than as text.
struct Blob {
  std::string_view bytes;
};

// SQL's NULL, for a parameter that stands for "none" (a filter not set).
struct Null {};

// An object of ours handed through a statement to a function of ours
// (sqlite3_bind_pointer): SQL sees NULL, and only a function asking for the
// same `type` gets the address back.
struct Pointer {
  void* address;
  const char* type;  // a string that outlives the statement
};

// One value for a placeholder. Text and blobs are bound where they lie, so
// they must outlive the statement's next reset.
using Value = std::variant<int64_t, double, std::string_view, Blob, Null, Pointer>;

// A value for a named parameter (":limit"). The name must outlive the bind.
struct Named {
  const char* name;
  Value value;
};

// One prepared statement of a Connection, finalized when it goes. Every bind
// and every step is checked: a failure throws MCPError::library with SQLite's
// message and its result code.
class Statement {
 public:
  Statement() = default;
  // Takes over `statement`, prepared on `connection`, which reports its
  // failures.
  Statement(Connection& connection, sqlite3_stmt* statement)
      : connection_(&connection), statement_(statement) {}

  explicit operator bool() const { return statement_ != nullptr; }

  // Resets the statement and binds `values` to its placeholders in order; the
  // number of values must be the number of placeholders.
  void rebind(std::span<const Value> values);
  // Resets the statement and binds each value to the parameter of its name:
  // every parameter gets exactly one value, and a name the statement does not
  // have is an error, so no value lands in another's place.
  void rebind(std::span<const Named> values);

  void bind(int position, int64_t value);
  void bind(int position, double value);
  // By byte length, so a NUL inside the text is kept.
  void bind(int position, std::string_view text);
  void bind(int position, Blob blob);
  void bind(int position, Null);
  void bind(int position, Pointer pointer);

  // True for a row, false at the end. Anything else (a lock that outlasted
  // the busy timeout, a corrupt page, the time limit) throws.
  bool step();
  // Ends the statement's read; a statement kept between operations must not
  // hold the library open for reading.
  void reset();

  int columnCount() const;
  bool isNull(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;
  // The text read by its byte length (so an embedded NUL does not cut it),
  // with ill-formed UTF-8 decoded leniently; NULL gives nothing.
  std::optional<std::string> text(int column) const;
  // The bytes as SQLite holds them, valid until the next step or reset.
  std::string_view bytes(int column) const;
  // A blob's bytes, valid until the next step or reset: unlike bytes, read
  // where they lie, never copied to end them as a text.
  std::string_view blob(int column) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
  };
  Connection* connection_ = nullptr;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace parlino::sqlite
