#pragma once

#include <sqlite3.h>

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/sqlite/connection.h"

namespace parlino {

// One instance of an FTS5 tokenizer, made through the connection's fts5_api
// with the arguments the table was declared with, so that text cut here
// gives exactly the tokens the index holds. Lives no longer than the
// connection it came from.
class FtsTokenizer {
 public:
  // Called for each token; returns false to stop the cutting.
  class Sink {
   public:
    virtual bool token(std::string_view token, int start, int end) = 0;

   protected:
    ~Sink() = default;
  };

  // Nothing when the connection has no FTS5 or no tokenizer of that name, or
  // the tokenizer rejects the arguments.
  static std::optional<FtsTokenizer> create(sqlite::Connection& connection,
                                            const std::vector<std::string>& words);

  // flags: FTS5_TOKENIZE_QUERY (| FTS5_TOKENIZE_PREFIX) or FTS5_TOKENIZE_DOCUMENT.
  void tokenize(std::string_view text, int flags, Sink& sink) const;

  // Whether every token it cuts from ASCII text is a run of that text's own
  // bytes, lower-cased: FTS5's unicode61 and ascii tokenizers, whatever
  // their options, but not one that stems or otherwise rewrites its tokens.
  bool tokensAreRuns() const { return runs_; }

  // Which ASCII bytes it keeps inside tokens; the others separate them. Told
  // by cutting every byte in one text: these tokenizers class a byte by
  // itself, never by its neighbours, so a token of ASCII text starts at the
  // text's start or after a byte not in the set. Empty where tokens are not
  // runs.
  const std::bitset<128>& asciiTokenBytes() const { return tokenBytes_; }

 private:
  struct Deleter {
    void (*destroy)(Fts5Tokenizer*) = nullptr;
    void operator()(Fts5Tokenizer* instance) const noexcept {
      if (instance != nullptr) destroy(instance);
    }
  };
  FtsTokenizer(fts5_tokenizer methods, Fts5Tokenizer* instance, bool runs)
      : methods_(methods), instance_(instance, Deleter{methods.xDelete}), runs_(runs) {}

  std::bitset<128> classBytes() const;

  fts5_tokenizer methods_{};
  std::unique_ptr<Fts5Tokenizer, Deleter> instance_;
  bool runs_ = false;
  std::bitset<128> tokenBytes_;
};

// FTS5 keeps no more than this many bytes of any token, in the index and in
// a query alike.
inline constexpr size_t kMaxFtsTokenBytes = 32768;

}  // namespace parlino
