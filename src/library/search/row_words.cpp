#include "library/search/row_words.h"

#include <array>

#include "library/search/search_statements.h"

namespace parlino {

namespace {

constexpr const char* kColumns[] = {"final_text", "raw_text"};

constexpr const char* kTextBySeq[] = {statements::finalTextBySeq, statements::rawTextBySeq};

// Where a text read up to a byte count can end so that the tokenizer reads
// it as it reads the whole text up to there. FTS5's tokenizers take every
// byte from 0x80 to 0xBF after a lead byte as part of its character, however
// many there are, so the text is cut before a lead byte that nothing but such
// bytes follow; after any other byte each of them is a character of its own.
size_t characterEnd(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) --end;
  if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) return end - 1;
  return bytes.size();
}

}  // namespace

RowWords::RowWords(sqlite::Connection& connection, const FtsTokenizer& tokenizer,
                   std::span<const SearchTerm> terms, int64_t prefixBytes)
    : connection_(connection),
      matcher_(tokenizer, terms),
      prefixBytes_(prefixBytes),
      values_{{connection, "dictations", kColumns[0]}, {connection, "dictations", kColumns[1]}} {}

bool RowWords::storedAsUtf8() {
  if (!utf8_) utf8_ = sqlite::storedAsUtf8(connection_);
  return *utf8_;
}

RowWords::Text RowWords::textOf(int column, int64_t seq, std::string_view type,
                                std::optional<int64_t> bytes) {
  if (type == "null") return {};
  if (sqlite::readsIncrementally(type) && storedAsUtf8()) {
    const int64_t size = values_[column].read(seq, bytes.value_or(INT64_MAX), buffer_);
    if (size == static_cast<int64_t>(buffer_.size())) return {buffer_, size, false};
    return {std::string_view(buffer_).substr(0, characterEnd(buffer_)), size, true};
  }
  sqlite::Statement& whole = whole_[column];
  const sqlite::Named values[] = {{":seq", seq}};
  if (!whole) {
    whole = connection_.prepare(kTextBySeq[column], values);
  } else {
    whole.rebind(values);
  }
  if (!whole.step()) return {};
  const std::string_view text = whole.bytes(statements::textBySeqRow::kText);
  return {text, static_cast<int64_t>(text.size()), false};
}

RowWords::Held RowWords::beginnings(int64_t seq, std::string_view finalType,
                                    std::string_view rawType, uint32_t wanted,
                                    const std::array<std::string_view, 2>* loaded) {
  Held held;
  if (loaded != nullptr) {
    for (const std::string_view text : *loaded) {
      held.bytes += static_cast<int64_t>(text.size());
      held.found |= matcher_.match(text, false, wanted & ~held.found);
    }
    return held;
  }
  const std::array<std::string_view, 2> types = {finalType, rawType};
  for (int column = 0; column < 2; ++column) {
    // A text no longer needed is still measured beside a long one: the
    // row's size is what stepping over it costs. Beside a short one it is
    // most likely short too, and measuring it would cost a look-up a row.
    if ((held.found & wanted) == wanted) {
      if (held.cut != 0) held.bytes += size(column, seq, types[column]);
      continue;
    }
    const Text text = textOf(column, seq, types[column], prefixBytes_);
    held.bytes += text.size;
    if (text.cut) held.cut |= uint8_t{1} << column;
    held.found |= matcher_.match(text.bytes, text.cut, wanted & ~held.found);
  }
  held.unsure = held.cut != 0 ? wanted & ~held.found : 0;
  return held;
}

int64_t RowWords::size(int column, int64_t seq, std::string_view type) {
  if (!sqlite::readsIncrementally(type) || !storedAsUtf8()) return 0;
  return values_[column].read(seq, 0, buffer_);
}

uint32_t RowWords::rest(int64_t seq, std::string_view finalType, std::string_view rawType,
                        const Held& held) {
  const std::array<std::string_view, 2> types = {finalType, rawType};
  uint32_t found = 0;
  for (int column = 0; column < 2 && (found & held.unsure) != held.unsure; ++column) {
    if ((held.cut >> column & 1) == 0) continue;
    const Text text = textOf(column, seq, types[column], std::nullopt);
    wholeBytes_ += text.size;
    found |= matcher_.match(text.bytes, false, held.unsure & ~found);
  }
  return found;
}

}  // namespace parlino
