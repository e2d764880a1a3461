#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlino {

// The arguments of an fts5 table's CREATE VIRTUAL TABLE statement, as FTS5
// itself reads them: columns, and the options written as key = value.
struct FtsDeclaration {
  struct Option {
    std::string key;    // lower-cased
    std::string value;  // dequoted
  };
  std::vector<std::string> columns;  // a column with any modifier keeps it ("x UNINDEXED")
  std::vector<Option> options;
};

// Reads "CREATE VIRTUAL TABLE name USING fts5(...)"; nothing when the
// statement is not an fts5 declaration this reader can take apart.
std::optional<FtsDeclaration> parseFtsDeclaration(std::string_view sql);

// Splits a tokenize= value into the tokenizer's name and its arguments.
std::vector<std::string> tokenizerWords(std::string_view value);

// The tokenizer's name and arguments when the search's own matching can stand
// in for FTS5 on this table: the unicode61 or ascii tokenizer, the columns
// final_text and raw_text indexed from the dictations table by seq, and no
// option that changes what a match is (detail=, locale=, ...). Nothing
// otherwise, and the plain statement does all the work.
std::optional<std::vector<std::string>> fastSearchTokenizer(std::string_view sql);

}  // namespace parlino
