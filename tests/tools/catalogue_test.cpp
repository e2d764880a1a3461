/*
 * Pins the tool catalogue a client receives, both as the value catalogue() returns and as the
 * bytes the server prints for tools/list. One JSON literal holds the whole expected answer, with a
 * placeholder where the time zone goes; expected() fills that in and parses it, and two of the
 * tests compare against the result. JSON equality ignores the kind of a number, so a recursive
 * walk checks kinds and plain ASCII separately. A change to a tool's wording, bounds or arguments
 * has to be made in the literal too, or these tests fail.
 */
#include "tools/catalogue.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.h"

using namespace parlino;

namespace {

using nlohmann::json;

// The catalogue as the client must receive it, member for member, ZONE
// standing for the user's time zone.
const std::string kExpected = R"([
  {
    "name": "search_dictations",
    "title": "Search dictations",
    "description": "Full-text search over everything the user dictated with Parlino (newest first). Use it to find what they said about a topic, a person or a project.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "query": {
          "type": "string",
          "description": "Words to look for. Prefixes match: \"deploy\" finds \"deployment\"."
        },
        "limit": {"type": "integer", "minimum": 1, "maximum": 50, "default": 10},
        "days": {
          "type": "integer",
          "description": "Only dictations from the last N days.",
          "minimum": 1,
          "maximum": 365
        },
        "since": {
          "type": "string",
          "description": "Only dictations from this time on: a date (2026-03-10, from the start of that day), a local time (2026-03-10T09:30), an instant (2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "until": {
          "type": "string",
          "description": "Only dictations before this time: a date (2026-03-10, through the end of that day), a local time (2026-03-10T18:00), an instant (2026-03-10T17:00:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "app": {
          "type": "string",
          "description": "Only dictations made in this app, named as the headers show it (\"Slack\"); any case."
        },
        "before": {
          "type": "string",
          "description": "For the next page, the id of the last dictation shown: the answer goes on after it."
        },
        "offset": {
          "type": "integer",
          "description": "For the next page of closest matches (an answer that began \"No dictations found.\"): how many of them were shown so far, each id named under one as a near-copy counted too. They are in order of relevance, not of time, so `before` does not page them.",
          "minimum": 0,
          "maximum": 1000,
          "default": 0
        }
      },
      "required": ["query"]
    },
    "annotations": {"readOnlyHint": true, "openWorldHint": false}
  },
  {
    "name": "recent_dictations",
    "title": "Recent dictations",
    "description": "The user's latest dictations, newest first. Optionally only the last N days.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "limit": {"type": "integer", "minimum": 1, "maximum": 50, "default": 10},
        "days": {
          "type": "integer",
          "description": "Only dictations from the last N days.",
          "minimum": 1,
          "maximum": 365
        },
        "since": {
          "type": "string",
          "description": "Only dictations from this time on: a date (2026-03-10, from the start of that day), a local time (2026-03-10T09:30), an instant (2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "until": {
          "type": "string",
          "description": "Only dictations before this time: a date (2026-03-10, through the end of that day), a local time (2026-03-10T18:00), an instant (2026-03-10T17:00:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "app": {
          "type": "string",
          "description": "Only dictations made in this app, named as the headers show it (\"Slack\"); any case."
        },
        "before": {
          "type": "string",
          "description": "For the next page, the id of the last dictation shown: the answer goes on after it."
        }
      }
    },
    "annotations": {"readOnlyHint": true, "openWorldHint": false}
  },
  {
    "name": "get_dictation",
    "title": "Get a dictation",
    "description": "One dictation by id, with its cleaned text and the raw transcript.",
    "inputSchema": {
      "type": "object",
      "properties": {"id": {"type": "string"}},
      "required": ["id"]
    },
    "annotations": {"readOnlyHint": true, "openWorldHint": false}
  },
  {
    "name": "list_dictionary",
    "title": "Personal dictionary",
    "description": "The user's custom words and replacements (names, brands, jargon), useful for spelling things the way they do.",
    "inputSchema": {"type": "object", "properties": {}},
    "annotations": {"readOnlyHint": true, "openWorldHint": false}
  },
  {
    "name": "dictation_overview",
    "title": "Dictation overview",
    "description": "Counts and topics of the user's dictations over a period: how many, in which apps, on which days and hours, and the words that stand out. Use it first for questions about a period; then search or read.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "days": {
          "type": "integer",
          "description": "Only dictations from the last N days.",
          "minimum": 1,
          "maximum": 365
        },
        "since": {
          "type": "string",
          "description": "Only dictations from this time on: a date (2026-03-10, from the start of that day), a local time (2026-03-10T09:30), an instant (2026-03-10T08:30:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "until": {
          "type": "string",
          "description": "Only dictations before this time: a date (2026-03-10, through the end of that day), a local time (2026-03-10T18:00), an instant (2026-03-10T17:00:00Z or +01:00), \"today\" or \"yesterday\"; days in the user's time zone, ZONE; headers show UTC."
        },
        "app": {
          "type": "string",
          "description": "Only dictations made in this app, named as the headers show it (\"Slack\"); any case."
        },
        "query": {
          "type": "string",
          "description": "Only dictations holding these words, as search_dictations finds them (exact matches only)."
        }
      }
    },
    "annotations": {"readOnlyHint": true, "openWorldHint": false}
  }
])";

// The zone goes in as raw text before the parse, so it must need no JSON escaping; a name such as
// Europe/Berlin does not.
json expected(const std::string& zone) {
  std::string text = kExpected;
  // The search resumes at the start of the name just put in, not after it, so the name must not
  // itself contain ZONE, or the loop would not end. The match is case-sensitive: in "the user's
  // time zone, ZONE" only the second word is replaced. There are six placeholders, in `since` and
  // `until` of three tools.
  for (size_t at = text.find("ZONE"); at != std::string::npos; at = text.find("ZONE", at)) {
    text.replace(at, 4, zone);
  }
  // nlohmann::json keeps object members sorted by key, so their order in the literal does not
  // matter; the order of the tools in the array does.
  return json::parse(text);
}

// JSON equality takes 10 and 10.0 for the same number; the client must see
// integers, so every number is checked for its kind as well.
void expectIntegersAndAscii(const json& value, const std::string& where) {
  // A parsed 10 passes, signed or unsigned, while 10.0 is stored as floating point and fails.
  // Booleans and nulls match no branch and are accepted as they are.
  if (value.is_number()) {
    EXPECT_TRUE(value.is_number_integer()) << where << " is " << value;
  } else if (value.is_string()) {
    // The cast matters where char is signed: the byte 0xC3 would be -61 there, and so pass as
    // below 0x80.
    for (const char c : value.get<std::string>()) {
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << where << " is not plain ASCII";
    }
  } else if (value.is_structured()) {
    // items() walks arrays as well, with the index as the key, so a failure names a path such as
    // tools/0/inputSchema/properties/limit/maximum.
    for (const auto& [key, member] : value.items()) {
      expectIntegersAndAscii(member, where + "/" + key);
    }
  }
}

TEST(Catalogue, IsExactlyTheFiveTools) {
  // The zone is given outright, so the result does not hang on the TZ of the machine running the
  // test.
  const json tools = catalogue(userZone(std::string("Europe/Berlin")));
  EXPECT_EQ(tools, expected("Europe/Berlin")) << tools.dump(2);
  expectIntegersAndAscii(tools, "tools");
}

// These checks do not go through the literal, so a slip made alike in the literal and in the
// catalogue still shows here.
TEST(Catalogue, Shape) {
  const json tools = catalogue(userZone(std::string("America/New_York")));
  ASSERT_TRUE(tools.is_array());
  // Fatal, because the indexing below has no bounds check on a const array.
  ASSERT_EQ(tools.size(), 5u);
  // The order is checked along with the names, and the indices used below rely on it: 0 and 2 are
  // the two tools with a required argument, `query` and `id`.
  const char* names[] = {"search_dictations", "recent_dictations", "get_dictation",
                         "list_dictionary", "dictation_overview"};
  for (size_t i = 0; i < 5; ++i) {
    const json& tool = tools[i];
    EXPECT_EQ(tool.at("name"), names[i]);
    // The five members are name, title, description, inputSchema and annotations; a sixth would
    // fail here.
    EXPECT_EQ(tool.size(), 5u) << tool;
    EXPECT_EQ(tool.at("annotations"), json({{"readOnlyHint", true}, {"openWorldHint", false}}));
    const json& schema = tool.at("inputSchema");
    EXPECT_EQ(schema.at("type"), "object");
    EXPECT_TRUE(schema.at("properties").is_object());
    // Absent altogether, not an empty list or null.
    EXPECT_EQ(schema.contains("required"), i == 0 || i == 2) << names[i];
  }
  // A tool without arguments still carries an empty object; a null would not compare equal to it.
  EXPECT_EQ(tools[3].at("inputSchema").at("properties"), json::object());
  // `tools` is const, so operator[] cannot add a missing member and needs each key on the way to
  // exist; contains() is what may safely ask about an absent one.
  EXPECT_FALSE(tools[0]["inputSchema"]["properties"]["limit"].contains("description"));
  EXPECT_FALSE(tools[1]["inputSchema"]["properties"]["limit"].contains("description"));
  EXPECT_FALSE(tools[1]["inputSchema"]["properties"]["days"].contains("default"));
  // The double braces make an object of one pair; with single braces this would be an array of two
  // strings.
  EXPECT_EQ(tools[2]["inputSchema"]["properties"]["id"], json({{"type", "string"}}));
}

// The second request differs from the first by its `cursor`, yet must get the same full list.
TEST(Catalogue, ToolsListAnswersTheSameCatalogueEveryTime) {
  // No handshake first: tools/list is answered at any time.
  const ServerRun run =
      runServer(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"x"}})"
                "\n");
  // The server finds the zone as this process would.
  const char* tz = std::getenv("TZ");
  // An unset TZ becomes nullopt, since a std::string cannot be built from a null pointer; a TZ set
  // to nothing stays an empty string, a different argument.
  const UserZone zone = userZone(tz == nullptr ? std::nullopt : std::optional<std::string>(tz));
  // dump() without an indent writes no spaces or line breaks and sorts the keys, which is the form
  // the server's line must have.
  const std::string list = json{{"tools", expected(zone.id)}}.dump();
  // The whole output is compared as text, so a stray line, another member order or a 10.0 in place
  // of 10 fails. The `id` shows which request each line answers.
  EXPECT_EQ(run.out, R"({"id":1,"jsonrpc":"2.0","result":)" + list + "}\n" +
                         R"({"id":2,"jsonrpc":"2.0","result":)" + list + "}\n");
  const auto parsed = answers(run.out);
  // Fatal, so that parsed[0] exists below.
  ASSERT_EQ(parsed.size(), 2u);
  expectIntegersAndAscii(parsed[0], "answer");
}

}  // namespace
