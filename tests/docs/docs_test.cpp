// Keeps the documentation true to the program: every JSON and TOML example in
// the README and the manual page parses as the client that reads it would
// parse it, and the options that --help, the manual page and the README name
// are the same.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/process.h"
#include "support/toml.h"

namespace {

std::string sourceFile(const std::string& relative) {
  std::ifstream file(std::string(kSourceDirectory) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << relative;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

struct Example {
  int line;  // where it starts, for the failure message
  std::string text;
};

// The fenced blocks of a Markdown text with the given info string.
std::vector<Example> fencedBlocks(const std::string& markdown, const std::string& language) {
  std::vector<Example> blocks;
  const auto lines = linesOf(markdown);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A fence may be indented, as it is inside a list item.
    const auto fence = lines[i].find("```");
    if (fence == std::string::npos || lines[i].find_first_not_of(' ') != fence) continue;
    const std::string info = lines[i].substr(fence + 3);
    Example block{static_cast<int>(i + 1), ""};
    for (++i; i < lines.size() && lines[i].find("```") == std::string::npos; ++i) {
      // The fence's indent is taken off every line; a blank line may be shorter.
      const auto indent = std::min({fence, lines[i].find_first_not_of(' '), lines[i].size()});
      block.text += lines[i].substr(indent) + "\n";
    }
    if (info == language) blocks.push_back(block);
  }
  return blocks;
}

// What a line of roff shows, for the escapes the manual page uses; an escape
// it does not know fails the test, so that a new one is added here.
std::string unescapeRoff(const std::string& line) {
  static const std::vector<std::pair<std::string, std::string>> kEscapes = {
      {"\\-", "-"},        {"\\e", "\\"},        {"\\(aq", "'"},      {"\\(dq", "\""},
      {"\\(ga", "`"},      {"\\(ti", "~"},       {"\\(lq", "\u201C"}, {"\\(rq", "\u201D"},
      {"\\(->", "\u2192"}, {"\\[pc]", "\u00B7"}, {"\\fI", ""},        {"\\fB", ""},
      {"\\fR", ""},        {"\\fP", ""},         {"\\&", ""},         {"\\ ", " "},
  };
  std::string shown;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != '\\') {
      shown += line[i++];
      continue;
    }
    bool known = false;
    for (const auto& [escape, text] : kEscapes) {
      if (line.compare(i, escape.size(), escape) == 0) {
        shown += text;
        i += escape.size();
        known = true;
        break;
      }
    }
    if (!known) {
      ADD_FAILURE() << "an escape this test does not know, in: " << line;
      shown += line[i++];
    }
  }
  return shown;
}

// The example blocks (.EX to .EE) of the manual page, as they are shown.
std::vector<Example> manExamples(const std::string& roff) {
  std::vector<Example> blocks;
  const auto lines = linesOf(roff);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != ".EX") continue;
    Example block{static_cast<int>(i + 2), ""};
    for (++i; i < lines.size() && lines[i] != ".EE"; ++i)
      block.text += unescapeRoff(lines[i]) + "\n";
    blocks.push_back(block);
  }
  return blocks;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

bool isJsonExample(const Example& example) {
  return example.text.starts_with("{");
}

// A TOML document opens with a table header such as [mcp_servers.parlino];
// the manual's other bracketed lines (a dictation's header) have spaces.
bool isTomlExample(const Example& example) {
  static const std::regex kTableHeader(R"(\[[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)*\])");
  return std::regex_match(firstLine(example.text), kTableHeader);
}

void expectTomlParses(const std::vector<Example>& examples, const std::string& where) {
  std::vector<std::string> documents;
  for (const auto& example : examples) documents.push_back(example.text);
  std::string whyNot;
  const auto parsed = parseToml(documents, whyNot);
  if (!parsed) GTEST_SKIP() << whyNot;
  ASSERT_EQ(parsed->size(), examples.size());
  for (size_t i = 0; i < examples.size(); ++i) {
    EXPECT_TRUE((*parsed)[i].value)
        << where << " line " << examples[i].line << ": " << (*parsed)[i].error << "\n"
        << examples[i].text;
  }
}

void expectJsonParses(const std::vector<Example>& examples, const std::string& where) {
  for (const auto& example : examples) {
    EXPECT_TRUE(nlohmann::json::accept(example.text))
        << where << " line " << example.line << " is not JSON:\n"
        << example.text;
  }
}

// The option names in a piece of text: "-h", "--data-dir" (from "--data-dir=DIR").
std::set<std::string> optionsIn(const std::string& text) {
  static const std::regex kOption(R"((^|[\s",(\[|])(--?[a-z][a-z0-9-]*))");
  std::set<std::string> options;
  for (std::sregex_iterator it(text.begin(), text.end(), kOption), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// The options --help lists, one or two names at the start of each line of
// its "Options" paragraph.
std::set<std::string> helpOptions(const std::string& help) {
  std::set<std::string> options;
  bool inOptions = false;
  for (const auto& line : linesOf(help)) {
    if (line.starts_with("Options")) {
      inOptions = true;
    } else if (line.empty()) {
      inOptions = false;
    } else if (inOptions && line.starts_with("  -")) {
      // The names end where the description begins, after a run of blanks.
      const auto names = line.substr(0, line.find("  ", 2));
      options.merge(optionsIn(names));
    }
  }
  return options;
}

// The lines of one section (.SH NAME) of the manual page.
std::vector<std::string> manSection(const std::string& roff, const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  for (const auto& line : linesOf(roff)) {
    if (line.starts_with(".SH "))
      inside = line == ".SH " + name;
    else if (inside)
      section.push_back(line);
  }
  return section;
}

// The options the manual's OPTIONS section describes: those in the tag line
// after each .TP or .TQ.
std::set<std::string> manOptions(const std::string& roff) {
  std::set<std::string> options;
  const auto lines = manSection(roff, "OPTIONS");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP" || lines[i] == ".TQ")
      options.merge(optionsIn(unescapeRoff(lines[i + 1])));
  }
  return options;
}

// The options the README gives the program, on a line after "parlino-mcp",
// up to the end of that command (a pipe, a comment or a closing backtick).
std::set<std::string> readmeCommandOptions(const std::string& markdown) {
  static const std::regex kCommand(R"(parlino-mcp((?:\s+[^\s|#`\\]+)+))");
  std::set<std::string> options;
  for (const auto& line : linesOf(markdown)) {
    for (std::sregex_iterator it(line.begin(), line.end(), kCommand), end; it != end; ++it) {
      options.merge(optionsIn((*it)[1]));
    }
  }
  return options;
}

}  // namespace

TEST(Docs, ReadmeJsonAndTomlExamplesParse) {
  const std::string readme = sourceFile("README.md");
  const auto json = fencedBlocks(readme, "json");
  const auto toml = fencedBlocks(readme, "toml");
  // The registration section shows both forms; none found means the fences changed.
  EXPECT_GE(json.size(), 4u);
  EXPECT_GE(toml.size(), 1u);
  expectJsonParses(json, "README.md");
  expectTomlParses(toml, "README.md");
}

TEST(Docs, ManualPageJsonAndTomlExamplesParse) {
  const auto examples = manExamples(sourceFile("man/parlino-mcp.1.in"));
  std::vector<Example> json, toml;
  for (const auto& example : examples) {
    if (isJsonExample(example)) json.push_back(example);
    if (isTomlExample(example)) toml.push_back(example);
  }
  EXPECT_GE(json.size(), 2u);
  EXPECT_GE(toml.size(), 1u);
  expectJsonParses(json, "parlino-mcp.1.in");
  expectTomlParses(toml, "parlino-mcp.1.in");
}

TEST(Docs, TheExampleFindersTellTheFormsApart) {
  // A dictation's header line in an example is neither JSON nor TOML.
  EXPECT_FALSE(isTomlExample({0, "[2025-01-31T14:05:09Z \u00B7 Mail \u00B7 id 8c1f]\nBook.\n"}));
  EXPECT_TRUE(isTomlExample({0, "[mcp_servers.parlino]\ncommand = \"x\"\n"}));
  EXPECT_EQ(unescapeRoff(R"("args": ["\-\-data\-dir", "C:\e\fIx\fP"])"),
            R"("args": ["--data-dir", "C:\x"])");
  const auto blocks = fencedBlocks("a\n```json\n{}\n```\n  ```toml\n  [a]\n  ```\n", "toml");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, "[a]\n");
  EXPECT_EQ(helpOptions("Options (...):\n  --data-dir DIR    read it\n  -h, --help        help\n"
                        "                    --not-this\n\nOther:\n  --nor-this  x\n"),
            (std::set<std::string>{"--data-dir", "-h", "--help"}));
  EXPECT_EQ(readmeCommandOptions("`parlino-mcp --check --data-dir=/x` and `--other`\n"
                                 "npx x --cli /usr/bin/parlino-mcp --data-dir /d \\\n"
                                 "  --method y\n"
                                 "printf x | parlino-mcp\n"),
            (std::set<std::string>{"--check", "--data-dir"}));
}

TEST(Docs, HelpManualPageAndReadmeNameTheSameOptions) {
  const ServerRun help = runServer("", RunOptions{{"--help"}, {}, ""});
  ASSERT_EQ(help.exitStatus, 0) << help.err;
  const auto fromHelp = helpOptions(help.out);
  ASSERT_TRUE(fromHelp.contains("--data-dir")) << help.out;
  EXPECT_TRUE(fromHelp.contains("--print-config")) << help.out;

  const std::string roff = sourceFile("man/parlino-mcp.1.in");
  EXPECT_EQ(manOptions(roff), fromHelp) << "the manual page's OPTIONS and --help differ";
  std::string synopsis;
  for (const auto& line : manSection(roff, "SYNOPSIS")) synopsis += unescapeRoff(line) + "\n";
  EXPECT_EQ(optionsIn(synopsis), fromHelp) << "the manual page's SYNOPSIS and --help differ";

  const std::string readme = sourceFile("README.md");
  for (const auto& option : readmeCommandOptions(readme)) {
    EXPECT_TRUE(fromHelp.contains(option)) << "README runs parlino-mcp with " << option;
  }
  for (const auto& option : fromHelp) {
    EXPECT_NE(readme.find("`" + option), std::string::npos) << "README never names " << option;
  }
}
