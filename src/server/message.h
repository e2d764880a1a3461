#pragma once

#include <string_view>

namespace parlino {

struct Server;
struct Line;

// Handles one line read from the client (its line ending already removed): an
// empty line is skipped, a JSON object goes to handle, anything else, an
// overlong line too, gets the parse error.
void handleLine(const Line& line, Server& server);

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr int kMaxNesting = 512;

// True when no array or object in the JSON text is nested deeper than
// kMaxNesting (brackets inside strings do not count).
bool withinNestingLimit(std::string_view text);

}  // namespace parlino
