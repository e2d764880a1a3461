#include "library/search/fts_tokenizer.h"

#include <limits>

#include "library/sqlite/fts5_api.h"

namespace parlino {
namespace {

// A token is cut to kMaxFtsTokenBytes, while `start` and `end` still span the whole word in the
// text. When the sink returns false, SQLITE_DONE makes the tokenizer stop early.
int forward(void* context, int /*flags*/, const char* token, int length, int start, int end) {
  auto* sink = static_cast<FtsTokenizer::Sink*>(context);
  const auto size = std::min(static_cast<size_t>(length), kMaxFtsTokenBytes);
  return sink->token(std::string_view(token, size), start, end) ? SQLITE_OK : SQLITE_DONE;
}

}  // namespace

std::optional<FtsTokenizer> FtsTokenizer::create(sqlite::Connection& connection,
                                                 const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  fts5_api* api = sqlite::fts5Api(connection);
  if (api == nullptr) return std::nullopt;
  void* context = nullptr;
  fts5_tokenizer methods{};
  if (api->xFindTokenizer(api, words.front().c_str(), &context, &methods) != SQLITE_OK) {
    return std::nullopt;
  }
  std::vector<const char*> arguments;
  for (size_t i = 1; i < words.size(); ++i) arguments.push_back(words[i].c_str());
  Fts5Tokenizer* instance = nullptr;
  if (methods.xCreate(context, arguments.data(), static_cast<int>(arguments.size()), &instance) !=
      SQLITE_OK) {
    return std::nullopt;
  }
  // The connection is ours, and registers no tokenizer: these names are
  // FTS5's own.
  const bool runs = words.front() == "unicode61" || words.front() == "ascii";
  FtsTokenizer made(methods, instance, runs);
  if (runs) made.tokenBytes_ = made.classBytes();
  return made;
}

std::bitset<128> FtsTokenizer::classBytes() const {
  // Every ASCII byte in one text, byte b at offset b: the tokens cut from it
  // cover exactly the bytes kept inside tokens.
  struct Covered final : Sink {
    std::bitset<128> inside;
    bool token(std::string_view /*token*/, int start, int end) override {
      for (int at = start; at < end; ++at) inside[static_cast<size_t>(at)] = true;
      return true;
    }
  };
  std::string every(128, '\0');
  for (size_t byte = 0; byte < every.size(); ++byte) every[byte] = static_cast<char>(byte);
  Covered covered;
  tokenize(every, FTS5_TOKENIZE_DOCUMENT, covered);
  return covered.inside;
}

void FtsTokenizer::tokenize(std::string_view text, int flags, Sink& sink) const {
  // FTS5 hands its tokenizers an int length; a longer text is cut, as a
  // search text is cut long before this.
  const auto size =
      static_cast<int>(std::min(text.size(), static_cast<size_t>(std::numeric_limits<int>::max())));
  methods_.xTokenize(instance_.get(), &sink, flags, text.data(), size, &forward);
}

}  // namespace parlino
