#pragma once

#include <stdexcept>
#include <string>

namespace parlino {

// The one error raised inside the server. Its message is what the client is
// shown, unchanged, as the text of a tool result marked as an error.
class MCPError : public std::runtime_error {
 public:
  enum class Kind { library, invalidParams };

  static MCPError library(const std::string& message) { return {Kind::library, message}; }
  static MCPError invalidParams(const std::string& message) {
    return {Kind::invalidParams, message};
  }

  Kind kind() const noexcept { return kind_; }

 private:
  MCPError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  Kind kind_;
};

}  // namespace parlino
