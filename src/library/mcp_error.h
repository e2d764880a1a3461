#pragma once

#include <stdexcept>
#include <string>

namespace parlino {

// The one error raised inside the server. Its message is what the client is
// shown, unchanged, as the text of a tool result marked as an error.
class MCPError : public std::runtime_error {
 public:
  enum class Kind { library, invalidParams };

  // `sqliteCode` is SQLite's extended result code where SQLite failed, so
  // that a caller tells a lock from a damaged file without reading the text.
  static MCPError library(const std::string& message, int sqliteCode = 0) {
    return {Kind::library, message, sqliteCode};
  }
  static MCPError invalidParams(const std::string& message) {
    return {Kind::invalidParams, message, 0};
  }

  Kind kind() const noexcept { return kind_; }
  // 0 when the failure was not SQLite's.
  int sqliteCode() const noexcept { return sqliteCode_; }

 private:
  MCPError(Kind kind, const std::string& message, int sqliteCode)
      : std::runtime_error(message), kind_(kind), sqliteCode_(sqliteCode) {}

  Kind kind_;
  int sqliteCode_;
};

}  // namespace parlino
