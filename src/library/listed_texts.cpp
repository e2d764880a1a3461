#include "library/listed_texts.h"

#include <string>

#include "text/utf8.h"

namespace parlino {

std::optional<Dictation> listedRow(FoundRow row, sqlite::ValueBytes& finalText,
                                   sqlite::ValueBytes& rawText, int64_t textBytes) {
  const bool finalNull = row.finalType == "null";
  const bool rawNull = row.rawType == "null";
  if ((!finalNull && !sqlite::readsIncrementally(row.finalType)) ||
      (!rawNull && !sqlite::readsIncrementally(row.rawType))) {
    return std::nullopt;
  }
  Dictation dictation{.id = std::move(row.id),
                      .createdAt = row.createdAt,
                      .text = {},
                      .rawText = std::nullopt,
                      .appName = std::move(row.appName),
                      .duration = row.duration,
                      .seq = row.seq};
  const int64_t seq = row.seq;
  std::string bytes;
  if (!rawNull) {
    rawText.read(seq, textBytes, bytes);
    dictation.rawText = sanitizeUtf8(bytes);
  }
  // The final text unless it is NULL or the empty text, as nullif() and
  // coalesce() choose; an empty blob is not equal to '', and stays.
  if (!finalNull && (finalText.read(seq, textBytes, bytes) > 0 || row.finalType == "blob")) {
    dictation.text = sanitizeUtf8(bytes);
  } else {
    dictation.text = dictation.rawText.value_or("");
  }
  return dictation;
}

}  // namespace parlino
