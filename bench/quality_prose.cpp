#include "quality_prose.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace parlino {

namespace {

// The files of "fortunes" (and "fortunes-min", which it pulls in) that hold
// everyday prose; the ones of pictures, code or touchy jokes are left out.
constexpr const char* kFiles[] = {
    "computers", "cookie", "definitions", "education",     "food",    "fortunes",
    "humorists", "kids",   "law",         "literature",    "love",    "medicine",
    "news",      "people", "pets",        "platitudes",    "riddles", "science",
    "sports",    "wisdom", "work",        "miscellaneous",
};

// Bounds of a passage we keep, in bytes: shorter ones are mostly one-liners
// without a sentence, longer ones lists and poems.
constexpr size_t kShortest = 20;
constexpr size_t kLongest = 700;
// A dictated thought rarely runs longer; the passage stops at the sentence
// that crosses it.
constexpr int kMostWords = 70;

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One fortune as a line of text: its lines joined, the attribution ("-- Mark
// Twain") and what follows it dropped. Empty when it does not read as prose.
std::string cleaned(std::string_view fortune) {
  std::string text;
  size_t start = 0;
  while (start < fortune.size()) {
    size_t end = fortune.find('\n', start);
    if (end == std::string_view::npos) end = fortune.size();
    std::string_view line = fortune.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (line.starts_with("--")) break;
    for (const char c : line) {
      if (blank(c)) {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += c;
      }
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() < kShortest || text.size() > kLongest) return {};
  // Pictures, tables and code are mostly not letters.
  size_t prose = 0;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return {};
    prose += (u >= 0x80 || std::isalpha(u) || u == ' ' || u == ',' || u == '.' || u == '\'' ||
              u == '?' || u == '!' || u == '"' || u == '-' || u == ';' || u == ':');
  }
  if (prose * 100 < text.size() * 95) return {};
  return text;
}

// "Mr. Smith" and "J. R. R. Tolkien" go on after their period.
bool abbreviation(const std::string& text, size_t period) {
  size_t start = period;
  while (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1]))) --start;
  const std::string word = text.substr(start, period - start);
  static constexpr const char* kAbbreviations[] = {"Mr",   "Mrs", "Ms",  "Dr", "St", "Jr",  "Sr",
                                                   "Prof", "vs",  "etc", "Mt", "No", "Gen", "Col"};
  return word.size() == 1 || std::find(std::begin(kAbbreviations), std::end(kAbbreviations),
                                       word) != std::end(kAbbreviations);
}

// The sentences of a line of prose: a cut after ".", "!" or "?" and a space
// when the next word begins with a capital letter or a quote.
std::vector<std::string> sentences(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    const char next = text[i + 2];
    if ((c == '.' || c == '!' || c == '?') && text[i + 1] == ' ' &&
        ((next >= 'A' && next <= 'Z') || next == '"') && !(c == '.' && abbreviation(text, i))) {
      out.push_back(text.substr(start, i + 1 - start));
      start = i + 2;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

int wordCount(const std::string& sentence) {
  int words = 1;
  for (const char c : sentence) words += c == ' ';
  return words;
}

}  // namespace

Prose::Prose(const std::string& directory) {
  for (const char* name : kFiles) {
    const std::filesystem::path path = std::filesystem::path(directory) / name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      throw std::runtime_error("the English prose of the generated library is missing (" +
                               path.string() +
                               "): install the Debian package \"fortunes\" "
                               "(scripts/deps bench does, or apt-get install fortunes)");
    }
    const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Fortunes are separated by lines that hold only "%".
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find("\n%\n", start);
      if (end == std::string::npos) end = all.size();
      const std::string text = cleaned(std::string_view(all).substr(start, end - start));
      if (!text.empty()) passages_.push_back(sentences(text));
      start = end + 3;
    }
  }
  if (passages_.size() < 1000) {
    throw std::runtime_error("only " + std::to_string(passages_.size()) + " passages of prose in " +
                             directory + ": is the Debian package \"fortunes\" installed in full?");
  }
}

std::string Prose::passage(Random& random) const {
  std::string text;
  int words = 0;
  const auto append = [&](int most) {
    const auto& sentences = passages_[random.next() % passages_.size()];
    size_t at = random.next() % sentences.size();
    for (int taken = 0; taken < most && at < sentences.size() && words < kMostWords; ++taken) {
      if (!text.empty()) text += ' ';
      text += sentences[at];
      words += wordCount(sentences[at]);
      ++at;
    }
  };
  append(random.between(1, 4));
  if (random.chance(0.25)) append(random.between(1, 2));
  return text;
}

}  // namespace parlino
