/*
 * Builds a fixed script of request lines covering the tools and the protocol methods around them,
 * and recognises SQLite's stock error texts. The script is plain text from request() and
 * toolCallRequest(), so a test can send it whole or line by line.
 */
#include "support/conversation.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "support/process.h"

std::vector<std::string> everyToolConversation(int firstId) {
  using nlohmann::json;
  int id = firstId;
  std::vector<std::string> lines;
  // Captures by reference, so tool calls and direct request() lines advance one counter: with
  // firstId 1, initialize is 1, ping 2, tools/list 3 and the first search 4.
  const auto call = [&](const std::string& name, const json& arguments) {
    lines.push_back(toolCallRequest(id++, name, arguments));
  };
  lines.push_back(request(id++, "initialize",
                          {{"protocolVersion", "2025-06-18"},
                           {"capabilities", json::object()},
                           {"clientInfo", {{"name", "test"}, {"version", "1"}}}}));
  lines.push_back(request(id++, "ping"));
  lines.push_back(request(id++, "tools/list"));
  call("search_dictations", {{"query", "deploy"}});
  call("search_dictations", {{"query", "caf\u00e9 Rue"}, {"limit", 1}});
  call("search_dictations", {{"query", "?! ..."}});
  call("search_dictations", {{"query", "  "}});
  call("search_dictations", {{"query", "a b c d e f g h i j k l m n o p"}, {"limit", 500}});
  call("recent_dictations", json::object());
  call("recent_dictations", {{"days", 3650}, {"limit", 2.5}});
  call("recent_dictations", {{"days", 0}});
  call("get_dictation", {{"id", "8c1f"}});
  call("get_dictation", {{"id", "OLD1"}});
  call("get_dictation", {{"id", "none"}});
  call("get_dictation", {{"id", 42}});
  call("list_dictionary", json::object());
  call("no_such_tool", json::object());
  lines.push_back(request(id++, "no/such/method"));
  return lines;
}

bool isSqliteMessage(const std::string& text) {
  // Starts at 1 because code 0 means success. The whole text must match, so a longer message that
  // merely contains one of these does not count.
  for (int code = 1; code <= 28; ++code) {
    if (text == sqlite3_errstr(code)) return true;
  }
  return false;
}
