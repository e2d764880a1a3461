#include "server/message.h"

#include <nlohmann/json.hpp>

#include "server/dispatch.h"
#include "server/line_reader.h"
#include "server/response.h"
#include "text/utf8.h"

namespace parlino {

bool withinNestingLimit(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

void handleLine(const Line& input, Server& server) {
  const std::string_view line = input.text;
  if (line.empty() && !input.overlong) return;
  nlohmann::json message;
  // The depth is checked before parsing, so no deep value ever reaches the
  // recursive writer; anything the reader throws is a parse error too.
  try {
    // Most lines are well-formed UTF-8 and are parsed where they lie; only a
    // line with bad bytes is copied to repair it.
    const auto repaired = repairedUtf8(line);
    const std::string_view text = repaired ? std::string_view(*repaired) : line;
    // JSON has no place for a raw NUL byte, and the reader would take one for
    // the end of the text and accept whatever came before it.
    if (!input.overlong && text.find('\0') == std::string::npos && withinNestingLimit(text)) {
      message = nlohmann::json::parse(text);
    }
  } catch (...) {
    message = nullptr;
  }
  if (message.is_object()) {
    handle(message, server);
  } else {
    fail(nullptr, kParseError, "Parse error");
  }
}

}  // namespace parlino
