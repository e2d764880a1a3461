#include "tools/arguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "library/mcp_error.h"
#include "text/whitespace.h"

namespace parlino {

namespace {

using nlohmann::json;

const json* member(const json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

// 2^63: the first double beyond the int64_t range.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// A JSON number as the tools see it: its value cut toward zero and held
// within 64 bits, and whether that changed it.
struct Number {
  int64_t value = 0;
  bool exact = false;  // a whole number within 64 bits, taken as it is
};

std::optional<Number> numberArgument(const json& arguments, std::string_view key) {
  const json* found = member(arguments, key);
  if (found == nullptr) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    if (value > static_cast<uint64_t>(kInt64Max)) return Number{kInt64Max, false};
    return Number{static_cast<int64_t>(value), true};
  }
  if (found->is_number_integer()) return Number{found->get<int64_t>(), true};
  if (found->is_number_float()) {
    const double number = found->get<double>();
    if (std::isnan(number)) return std::nullopt;
    const double whole = std::trunc(number);
    if (whole >= kTwoTo63) return Number{kInt64Max, false};
    if (whole < -kTwoTo63) return Number{kInt64Min, false};
    return Number{static_cast<int64_t>(whole), whole == number};
  }
  return std::nullopt;
}

}  // namespace

int64_t intArgument(const json& arguments, std::string_view key, int64_t fallback, int64_t max) {
  const auto number = numberArgument(arguments, key);
  const int64_t value = number ? number->value : fallback;
  // Raised to 1 first, then lowered to max, so a max below 1 wins.
  return std::min(std::max<int64_t>(value, 1), max);
}

std::optional<int64_t> wholeNumberArgument(const json& arguments, std::string_view key) {
  const auto number = numberArgument(arguments, key);
  if (!number || !number->exact) return std::nullopt;
  return number->value;
}

std::optional<std::string> stringArgument(const json& arguments, std::string_view key) {
  const json* found = member(arguments, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> namingArgument(const json& arguments, std::string_view key,
                                          const char* complaint) {
  // Some clients send null for an optional argument they leave unset.
  const json* found = member(arguments, key);
  if (found == nullptr || found->is_null()) return std::nullopt;
  auto value = stringArgument(arguments, key);
  if (!value || trimmed(*value).empty()) throw MCPError::invalidParams(complaint);
  return value;
}

}  // namespace parlino
