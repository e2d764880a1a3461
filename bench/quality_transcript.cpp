/*
 * Turns written text into a raw transcript in one pass over its bytes. Kept characters gather in
 * lower case in a word, and any other character ends it; flush then writes the word out with its
 * random filler, mishearing or repeat. The random draws happen in text order, so the same text,
 * options and generator state give the same transcript.
 */
#include "quality_transcript.h"

#include <utility>

namespace parlino {

namespace {

// How often, per word.
constexpr double kFiller = 0.04;    // an "um" or "uh" before it
constexpr double kRepeated = 0.01;  // said twice
constexpr double kMisheard = 0.15;  // replaced, when it has a sound-alike below

// Matched against whole lower-case words, so the left side must be in lower case. The right side
// may be two words.
constexpr std::pair<std::string_view, std::string_view> kSoundAlikes[] = {
    {"their", "there"},      {"there", "their"},    {"to", "too"},        {"for", "four"},
    {"right", "write"},      {"week", "weak"},      {"by", "buy"},        {"new", "knew"},
    {"here", "hear"},        {"meet", "meat"},      {"know", "no"},       {"our", "hour"},
    {"then", "than"},        {"would", "wood"},     {"through", "threw"}, {"one", "won"},
    {"sale", "sail"},        {"mail", "male"},      {"break", "brake"},   {"wait", "weight"},
    {"flour", "flower"},     {"plane", "plain"},    {"board", "bored"},   {"budget", "budge it"},
    {"invoice", "in voice"}, {"slack", "slacks"},   {"sync", "sink"},     {"cache", "cash"},
    {"launch", "lunch"},     {"review", "preview"}, {"demo", "demon"},    {"deadline", "dead line"},
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A character that stays in a word of the transcript.
bool kept(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(text[i])) {
    return true;
  }
  // "don't" keeps its apostrophe, "9:30" and "3.4.1" their marks; a quote
  // mark goes.
  if (i == 0 || i + 1 == text.size()) return false;
  const auto letter = [](char l) { return (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z'); };
  // Both neighbours exist, since the first and last positions have already returned. Only ASCII
  // letters count here, so the apostrophe in "café's" splits the word.
  if (c == '\'') return letter(text[i - 1]) && letter(text[i + 1]);
  return (c == ':' || c == '.') && isDigit(text[i - 1]) && isDigit(text[i + 1]);
}

}  // namespace

std::string rawTranscript(std::string_view text, Random& random, TranscriptOptions options) {
  std::string out;
  std::string word;
  const auto flush = [&] {
    // Several separators in a row, as in a comma and a space, flush an empty word; returning here
    // avoids stray spaces and extra draws.
    if (word.empty()) return;
    if (random.chance(kFiller)) out += random.chance(0.5) ? " um" : " uh";
    std::string_view said = word;
    if (options.mishear) {
      for (const auto& [heard, misheard] : kSoundAlikes) {
        if (said == heard && random.chance(kMisheard)) {
          said = misheard;
          // Without this, "their" turned into "there" could match the next pair and be turned
          // back.
          break;
        }
      }
    }
    // The repeat comes after the mishearing, so both copies are the same: "budget" can become
    // "budge it budge it".
    const int times = random.chance(kRepeated) ? 2 : 1;
    for (int i = 0; i < times; ++i) {
      out += ' ';
      out += said;
    }
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Thousands come out of the recogniser without their commas.
    if (c == ',' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1])) {
      // Skips the comma without ending the word, so "1,250" becomes "1250".
      continue;
    }
    if (c == '&') {
      // Ends the word before the sign first, so "R&D" gives "r and d". The "and" goes through
      // flush like a spoken word.
      flush();
      word = "and";
      flush();
    } else if (kept(text, i)) {
      word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    } else {
      flush();
    }
  }
  // The last word has no separator after it when the text ends in a letter or digit.
  flush();
  // Each piece was added with a space in front, so the first one is surplus.
  if (!out.empty()) out.erase(0, 1);
  return out;
}

}  // namespace parlino
