#include "tools/arguments.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

const json* member(const json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

// 2^63: the first double beyond the int64_t range.
constexpr double kTwoTo63 = 9223372036854775808.0;

bool isTrimmable(UChar32 c) {
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  return (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

}  // namespace

int64_t intArgument(const json& arguments, std::string_view key, int64_t fallback, int64_t max) {
  int64_t value = fallback;
  if (const json* found = member(arguments, key)) {
    if (found->is_number_integer() && !found->is_number_unsigned()) {
      value = found->get<int64_t>();
    } else if (found->is_number_unsigned()) {
      const auto unsignedValue = found->get<uint64_t>();
      value = unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                  ? std::numeric_limits<int64_t>::max()
                  : static_cast<int64_t>(unsignedValue);
    } else if (found->is_number_float()) {
      const double number = std::trunc(found->get<double>());
      if (std::isnan(number)) {
        value = fallback;
      } else if (number >= kTwoTo63) {
        value = std::numeric_limits<int64_t>::max();
      } else if (number < -kTwoTo63) {
        value = std::numeric_limits<int64_t>::min();
      } else {
        value = static_cast<int64_t>(number);
      }
    }
  }
  if (value < 1) value = 1;
  if (value > max) value = max;
  return value;
}

std::optional<int64_t> wholeNumberArgument(const json& arguments, std::string_view key) {
  const json* found = member(arguments, key);
  if (found == nullptr) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_float()) {
    const double number = found->get<double>();
    if (std::trunc(number) != number || number < -kTwoTo63 || number >= kTwoTo63) {
      return std::nullopt;
    }
    return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

std::optional<std::string> stringArgument(const json& arguments, std::string_view key) {
  const json* found = member(arguments, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::string trimmed(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(text.data(), next, length, c);
    if (c < 0 || !isTrimmable(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(text.data(), 0, previous, c);
    if (c < 0 || !isTrimmable(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return false;
  const auto decomposed = [&](std::string_view text) {
    return nfd->normalize(icu::UnicodeString::fromUTF8(
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                          status);
  };
  const icu::UnicodeString left = decomposed(a);
  const icu::UnicodeString right = decomposed(b);
  return U_SUCCESS(status) && left == right;
}
