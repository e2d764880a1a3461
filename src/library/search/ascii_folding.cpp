#include "library/search/ascii_folding.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "text/utf8.h"

namespace parlino {

namespace {

bool pastAscii(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

class Tokens final : public FtsTokenizer::Sink {
 public:
  bool token(std::string_view token, int /*start*/, int /*end*/) override {
    cut.emplace_back(token);
    // More than "a", the character and "b" says it is read some other way.
    return cut.size() <= 3;
  }
  std::vector<std::string> cut;
};

}  // namespace

AsciiFolding::AsciiFolding(const FtsTokenizer& tokenizer)
    : tokenizer_(tokenizer), tokenBytes_(tokenizer.asciiTokenBytes()) {
  for (char byte = ' '; byte < '\x7F'; ++byte) {
    if (!insideToken(byte)) {
      separator_.assign(1, byte);
      break;
    }
  }
}

bool AsciiFolding::fold(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (auto at = text.begin(); at != text.end();) {
    // A run of ASCII in one copy, lowered in place: most texts are one run.
    const auto run = std::find_if(at, text.end(), pastAscii);
    const size_t from = out.size();
    out.append(at, run);
    for (auto letter = out.begin() + static_cast<std::ptrdiff_t>(from); letter != out.end();
         ++letter) {
      if (*letter >= 'A' && *letter <= 'Z') *letter = static_cast<char>(*letter - 'A' + 'a');
    }
    if (run == text.end()) break;
    int64_t next = run - text.begin();
    const int64_t start = next;
    const int32_t character = nextCodePoint(text, next);
    if (character < 0) return false;
    const Folded& folded =
        of(character, text.substr(static_cast<size_t>(start), static_cast<size_t>(next - start)));
    if (!folded.known) return false;
    out += folded.ascii;
    at = text.begin() + next;
  }
  return true;
}

const AsciiFolding::Folded& AsciiFolding::of(int32_t character, std::string_view bytes) {
  if (const auto found = folds_.find(character); found != folds_.end()) return found->second;
  Folded& folded = folds_[character];
  // Between two letters, so that a mark dropped inside a token, or a
  // character kept in one, shows as the token it makes of them.
  std::string between(1, 'a');
  between.append(bytes);
  between.push_back('b');
  Tokens tokens;
  tokenizer_.tokenize(between, FTS5_TOKENIZE_DOCUMENT, tokens);
  const std::vector<std::string>& cut = tokens.cut;
  if (cut.size() == 2 && cut[0] == "a" && cut[1] == "b") {
    if (!separator_.empty()) folded = {true, separator_};
  } else if (cut.size() == 1 && cut[0].size() >= 2 && cut[0].front() == 'a' &&
             cut[0].back() == 'b') {
    const std::string_view inside = std::string_view(cut[0]).substr(1, cut[0].size() - 2);
    // Kept past ASCII, lower-cased or not: no byte of it is an ASCII token's.
    if (!inside.empty() && std::all_of(inside.begin(), inside.end(), pastAscii)) {
      folded = {true, std::string(1, kKept)};
    } else if (isAscii(inside) &&
               std::all_of(inside.begin(), inside.end(), [&](char c) { return insideToken(c); })) {
      folded = {true, std::string(inside)};
    }
  }
  return folded;
}

}  // namespace parlino
