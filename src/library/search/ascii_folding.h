#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "library/search/fts_tokenizer.h"

namespace parlino {

// A text as the index's tokenizer reads its ASCII tokens, for ruling rows
// out by their bytes (mayHoldAll) where its tokens are runs of the text's
// own bytes (FtsTokenizer::tokensAreRuns). Most texts past ASCII hold a
// name or a curly quote, not a word asked for: each character past ASCII is
// read once, by asking the tokenizer what it makes of it between two
// letters, and the texts that hold it are ruled out as surely as ASCII ones.
class AsciiFolding {
 public:
  // The byte standing for a character kept in a token as it is (東, ß): it
  // matches no byte of an ASCII token, and joins the letters beside it into
  // one token.
  static constexpr char kKept = '\x80';

  explicit AsciiFolding(const FtsTokenizer& tokenizer);

  // `text` into `out`, case aside: a character the tokenizer folds into
  // ASCII letters as those letters (Å as "a"; nothing for a mark it drops
  // from a token), one that parts tokens as a byte that does, one kept in a
  // token past ASCII as kKept. False where a character is read some other way, or the bytes are
  // not UTF-8: the folded text then tells nothing.
  bool fold(std::string_view text, std::string& out);

  // Whether a byte of a folded text is inside a token, so that none starts
  // after it.
  bool insideToken(char byte) const {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x80 || tokenBytes_[value];
  }

 private:
  // What the tokenizer makes of one character between two letters: the
  // ASCII it folds into, a separator, kKept, or nothing (read some other
  // way).
  struct Folded {
    bool known = false;
    std::string ascii;
  };
  const Folded& of(int32_t character, std::string_view bytes);

  const FtsTokenizer& tokenizer_;
  std::bitset<128> tokenBytes_;
  std::string separator_;  // an ASCII byte that parts tokens, if any does
  std::unordered_map<int32_t, Folded> folds_;
};

}  // namespace parlino
