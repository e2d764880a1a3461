/*
 * Takes apart the SQL of an fts5 table declaration and decides whether its matches can be worked
 * out without FTS5. parseFtsDeclaration cuts the parenthesised arguments at their top-level
 * commas, stepping over quoted text, and sorts them into columns and options. fastSearchTokenizer
 * holds these against the one table shape it accepts and returns the tokenizer's words. Text that
 * does not fit gives an empty result, and no state is kept between calls.
 */
#include "library/search/fts_declaration.h"

#include <cctype>

namespace parlino {
namespace {

// Returns 0 when `c` opens no quoted text, which the callers use as their test for a quote.
char closingQuote(char c) {
  switch (c) {
    case '\'':
    case '"':
    case '`':
      return c;
    case '[':
      return ']';
    default:
      return 0;
  }
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Removes one level of SQL quoting; a doubled closing quote inside stands for one.
std::string dequote(std::string_view s) {
  // Text that does not end in its matching quote, such as `"x" UNINDEXED`, comes back unchanged,
  // quotes included.
  const char close = s.empty() ? 0 : closingQuote(s.front());
  if (close == 0 || s.size() < 2 || s.back() != close) return std::string(s);
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    out += s[i];
    // For `'a''b'` the second quote of the pair is skipped and the result is `a'b`. The bound on i
    // + 2 keeps the final quote from counting as half of a pair.
    if (s[i] == close && close != ']' && i + 2 < s.size() && s[i + 1] == close) ++i;
  }
  return out;
}

// Where the quoted text that opens at `start` ends (one past its closing
// quote), or npos when it never closes.
size_t skipQuoted(std::string_view s, size_t start) {
  const char close = closingQuote(s[start]);
  for (size_t i = start + 1; i < s.size(); ++i) {
    if (s[i] != close) continue;
    // Brackets have no doubled form, so the first `]` ends them.
    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<FtsDeclaration> parseFtsDeclaration(std::string_view sql) {
  // Lowering byte by byte keeps the length, so a position found in `folded` is also good in `sql`,
  // from which names and values are cut with their case kept.
  const std::string folded = lower(sql);
  const size_t using_ = folded.find(" using ");
  if (using_ == std::string::npos) return std::nullopt;
  size_t at = using_ + 7;
  while (at < sql.size() && isSpace(sql[at])) ++at;
  if (folded.compare(at, 4, "fts5") != 0) return std::nullopt;
  at += 4;
  while (at < sql.size() && isSpace(sql[at])) ++at;
  // Asking for the parenthesis here also turns away fts5vocab, whose first four letters pass the
  // comparison above.
  if (at >= sql.size() || sql[at] != '(') return std::nullopt;

  std::vector<std::string_view> arguments;
  size_t start = ++at;
  int depth = 0;
  for (; at < sql.size(); ++at) {
    const char c = sql[at];
    if (closingQuote(c) != 0) {
      at = skipQuoted(sql, at);
      if (at == std::string_view::npos) return std::nullopt;
      // skipQuoted returns one past the closing quote and the loop adds one more; without this
      // step back, a comma right after the quote would be missed.
      --at;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      // Only a parenthesis opened inside an argument is closed here; at depth 0 it falls through
      // and ends the list.
      --depth;
    } else if (c == ',' || c == ')') {
      arguments.push_back(trim(sql.substr(start, at - start)));
      start = at + 1;
      if (c == ')') break;
    }
  }
  // The break leaves `at` on the closing parenthesis, so reaching the end means the list never
  // closed. Anything but space after it, even a semicolon, is refused.
  if (at >= sql.size() || !trim(sql.substr(at + 1)).empty()) return std::nullopt;

  FtsDeclaration declaration;
  for (const std::string_view argument : arguments) {
    // An empty list, a doubled comma or a trailing comma ends up here.
    if (argument.empty()) return std::nullopt;
    // An option is a bareword key, '=', and a value; anything else is a column.
    size_t keyEnd = 0;
    while (
        keyEnd < argument.size() &&
        (std::isalnum(static_cast<unsigned char>(argument[keyEnd])) || argument[keyEnd] == '_')) {
      ++keyEnd;
    }
    const std::string_view rest = trim(argument.substr(keyEnd));
    // `tokenize = 'ascii'` gives a key of 8 characters and a rest that starts with '=', so it is
    // an option; `x UNINDEXED` leaves `UNINDEXED` and is a column. A quoted name has keyEnd 0 and
    // is a column too.
    if (keyEnd > 0 && !rest.empty() && rest.front() == '=') {
      declaration.options.push_back(
          {lower(argument.substr(0, keyEnd)), dequote(trim(rest.substr(1)))});
    } else {
      declaration.columns.push_back(dequote(argument));
    }
  }
  return declaration;
}

std::vector<std::string> tokenizerWords(std::string_view value) {
  std::vector<std::string> words;
  size_t at = 0;
  while (true) {
    while (at < value.size() && isSpace(value[at])) ++at;
    if (at >= value.size()) return words;
    size_t end = at;
    if (closingQuote(value[at]) != 0) {
      end = skipQuoted(value, at);
      // One unclosed quote drops the words already read, and fastSearchTokenizer takes the empty
      // list as a refusal.
      if (end == std::string_view::npos) return {};
    } else {
      while (end < value.size() && !isSpace(value[end])) ++end;
    }
    words.push_back(dequote(value.substr(at, end - at)));
    at = end;
  }
}

std::optional<std::vector<std::string>> fastSearchTokenizer(std::string_view sql) {
  const auto declaration = parseFtsDeclaration(sql);
  // The order of the columns counts, and a column with a modifier fails here because its name
  // still carries it.
  if (!declaration || declaration->columns.size() != 2 ||
      lower(declaration->columns[0]) != "final_text" ||
      lower(declaration->columns[1]) != "raw_text") {
    return std::nullopt;
  }
  // FTS5 uses unicode61 when the declaration has no tokenize option.
  std::vector<std::string> words{"unicode61"};
  bool content = false;
  bool contentRowid = false;
  for (const auto& [key, value] : declaration->options) {
    if (key == "tokenize") {
      words = tokenizerWords(value);
    } else if (key == "content") {
      content = lower(value) == "dictations";
    } else if (key == "content_rowid") {
      contentRowid = lower(value) == "seq";
    } else if (key != "prefix" && key != "columnsize") {
      // prefix= adds indexes without changing any match, and columnsize=
      // only what ranking reads; anything else might change a match.
      return std::nullopt;
    }
  }
  if (!content || !contentRowid || words.empty()) return std::nullopt;
  const std::string name = lower(words.front());
  // A wrapping tokenizer stands first in its list, so `porter unicode61` is refused by its first
  // word.
  if (name != "unicode61" && name != "ascii") return std::nullopt;
  return words;
}

}  // namespace parlino
