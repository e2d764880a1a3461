// Every JSON type in every member a request is read from: each line gets the
// one answer the reading rules give it (a wrong type counts as missing), and
// the loop goes on to the end.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// As sent: the literal text goes into the line unchanged.
const std::vector<std::string> kValues = {"null", "true",  "false",    "0",     "-1",
                                          "1.5",  "1e300", "\"\"",     "\"x\"", "[]",
                                          "{}",   "[1]",   "{\"a\":1}"};

// What a line must get: a whole answer, the tool result of another request
// line, a tool text, or (for initialize) the preferred protocol version.
struct Expected {
  json answer;             // when not null: the whole answer
  std::string sameTextAs;  // else, when set: a request whose tool result it must equal
  std::string text;        // else: this tool text
  bool isError = false;
};

Expected whole(json answer) {
  Expected e;
  e.answer = std::move(answer);
  return e;
}

Expected sameAs(std::string line) {
  Expected e;
  e.sameTextAs = std::move(line);
  return e;
}

Expected tool(std::string text, bool isError) {
  Expected e;
  e.text = std::move(text);
  e.isError = isError;
  return e;
}

struct Case {
  std::string member;
  std::string value;
  std::string line;
  Expected expected;
};

std::string toolCallLine(const std::string& params) {
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + params + "}\n";
}

std::string argumentsLine(const std::string& tool, const std::string& arguments) {
  return toolCallLine(R"({"name":")" + tool + R"(","arguments":)" + arguments + "}");
}

// The limit that the reading rules make of a value: whole numbers bounded to
// 1..50, fractions cut toward zero, anything else the default 10.
int64_t limitFor(const json& v) {
  if (v.is_number_integer()) return std::clamp<int64_t>(v.get<int64_t>(), 1, 50);
  if (v.is_number_float()) {
    return static_cast<int64_t>(std::clamp(std::trunc(v.get<double>()), 1.0, 50.0));
  }
  return 10;
}

bool nonEmptyString(const json& v) {
  return v.is_string() && !v.get<std::string>().empty();
}

std::vector<Case> cases() {
  using Make = std::function<std::pair<std::string, Expected>(const std::string&, const json&)>;
  std::vector<Case> all;
  const auto add = [&](const std::string& member, const Make& make) {
    for (const auto& value : kValues) {
      auto [line, expected] = make(value, json::parse(value));
      all.push_back({member, value, std::move(line), std::move(expected)});
    }
  };
  const json pong = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::object()}};
  const std::string recentDefault = argumentsLine("recent_dictations", "{}");

  add("jsonrpc", [&](const std::string& value, const json&) {
    return std::pair{R"({"jsonrpc":)" + value +
                         R"(,"id":1,"method":"ping"})"
                         "\n",
                     whole(pong)};
  });
  add("id", [](const std::string& value, const json& v) {
    return std::pair{R"({"jsonrpc":"2.0","id":)" + value +
                         R"(,"method":"ping"})"
                         "\n",
                     whole({{"jsonrpc", "2.0"}, {"id", v}, {"result", json::object()}})};
  });
  add("method", [](const std::string& value, const json& v) {
    const std::string method = v.is_string() ? v.get<std::string>() : "";
    return std::pair{
        R"({"jsonrpc":"2.0","id":1,"method":)" + value + "}\n",
        whole({{"jsonrpc", "2.0"},
               {"id", 1},
               {"error", {{"code", -32601}, {"message", "Method not found: " + method}}}})};
  });
  add("params", [](const std::string& value, const json&) {
    return std::pair{toolCallLine(value), tool("Unknown tool .", true)};
  });
  add("protocolVersion", [](const std::string& value, const json&) {
    return std::pair{
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)" + value +
            "}}\n",
        Expected{}};
  });
  add("name", [](const std::string& value, const json& v) {
    const std::string name = v.is_string() ? v.get<std::string>() : "";
    return std::pair{toolCallLine(R"({"name":)" + value + "}"),
                     tool("Unknown tool " + name + ".", true)};
  });
  add("arguments", [&](const std::string& value, const json&) {
    return std::pair{argumentsLine("recent_dictations", value), sameAs(recentDefault)};
  });
  add("query", [](const std::string& value, const json& v) {
    const std::string line = argumentsLine("search_dictations", R"({"query":)" + value + "}");
    return std::pair{line, nonEmptyString(v) ? tool("No dictations found.", false)
                                             : tool("`query` is required.", true)};
  });
  add("limit", [](const std::string& value, const json& v) {
    return std::pair{argumentsLine("recent_dictations", R"({"limit":)" + value + "}"),
                     sameAs(argumentsLine("recent_dictations",
                                          R"({"limit":)" + std::to_string(limitFor(v)) + "}"))};
  });
  add("days", [&](const std::string& value, const json& v) {
    const std::string line = argumentsLine("recent_dictations", R"({"days":)" + value + "}");
    // Only a whole number within 64 bits is a day count; 0 and -1 reach from
    // now on, past every fixture dictation. Anything else means no filter.
    return std::pair{
        line, v.is_number_integer() ? tool("No dictations found.", false) : sameAs(recentDefault)};
  });
  add("id argument", [](const std::string& value, const json& v) {
    const std::string line = argumentsLine("get_dictation", R"({"id":)" + value + "}");
    return std::pair{line, nonEmptyString(v) ? tool("No dictation with id x.", false)
                                             : tool("`id` is required.", true)};
  });
  return all;
}

}  // namespace

TEST(EveryType, EachMemberTakesWhatTheReadingRulesGive) {
  TempDir dir;
  buildLibrary(dir.path());
  const std::vector<Case> all = cases();

  // The lines whose answers others are compared with go first, then the table.
  std::vector<std::string> references;
  for (const auto& c : all) {
    if (!c.expected.sameTextAs.empty() && std::find(references.begin(), references.end(),
                                                    c.expected.sameTextAs) == references.end()) {
      references.push_back(c.expected.sameTextAs);
    }
  }
  std::string input;
  for (const auto& line : references) input += line;
  for (const auto& c : all) input += c.line;

  const ServerRun run = runServerOn(dir.path(), input);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "parlino-mcp: ready (library: " + dir.path() + "/library.sqlite)\n");
  const auto parsed = answers(run.out);
  ASSERT_EQ(parsed.size(), references.size() + all.size()) << run.out;

  std::map<std::string, ToolText> referenceText;
  for (size_t i = 0; i < references.size(); ++i) {
    referenceText[references[i]] = toolText(parsed[i]);
    EXPECT_FALSE(referenceText[references[i]].isError) << references[i];
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    const json& answer = parsed[references.size() + i];
    SCOPED_TRACE(c.member + " = " + c.value + "\n" + c.line + answer.dump());
    if (!c.expected.answer.is_null()) {
      EXPECT_EQ(answer, c.expected.answer);
      continue;
    }
    EXPECT_EQ(answer.at("id"), 1);
    if (c.member == "protocolVersion") {
      EXPECT_EQ(answer.at("result").at("protocolVersion"), "2025-06-18");
      continue;
    }
    const ToolText got = toolText(answer);
    if (!c.expected.sameTextAs.empty()) {
      const ToolText& want = referenceText[c.expected.sameTextAs];
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.isError, want.isError);
    } else {
      EXPECT_EQ(got.text, c.expected.text);
      EXPECT_EQ(got.isError, c.expected.isError);
    }
  }
}
