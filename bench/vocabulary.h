/*
 * Builds the benchmark's words in memory: a vocabulary of 40000 entries and a personal dictionary
 * of 300. No random source is involved, so repeated calls give the same words in the same order
 * and runs stay comparable. The dictionary takes most of its terms from fixed positions in the
 * vocabulary, so adding, removing or moving a vocabulary word also changes the dictionary.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

// The words of the generated dictations, most frequent first: everyday
// English at the head, the words of someone's work and some non-ASCII names
// further down, and a long tail of made-up words so that rare words exist.
inline std::vector<std::string> benchVocabulary() {
  // Position stands for frequency, so where a word is inserted matters. A word typed twice here
  // would stay twice, because only the made-up words are tested against the set below.
  std::vector<std::string> words = {
      "the",         "to",       "and",          "I",        "a",         "of",        "that",
      "you",         "it",       "in",           "is",       "we",        "for",       "this",
      "on",          "be",       "have",         "with",     "not",       "can",       "so",
      "just",        "do",       "about",        "will",     "are",       "at",        "if",
      "my",          "they",     "what",         "need",     "all",       "there",     "but",
      "me",          "from",     "think",        "get",      "like",      "our",       "one",
      "was",         "know",     "or",           "want",     "meeting",   "should",    "then",
      "out",         "up",       "time",         "also",     "by",        "some",      "when",
      "make",        "tomorrow", "next",         "email",    "please",    "send",      "now",
      "more",        "would",    "team",         "work",     "week",      "could",     "go",
      "let",         "new",      "how",          "them",     "an",        "their",     "these",
      "project",     "today",    "back",         "thanks",   "because",   "call",      "sure",
      "update",      "check",    "release",      "good",     "still",     "review",    "people",
      "first",       "after",    "before",       "Monday",   "Friday",    "deploy",    "right",
      "really",      "other",    "into",         "look",     "again",     "which",     "write",
      "where",       "over",     "only",         "data",     "customer",  "budget",    "note",
      "draft",       "way",      "use",          "even",     "take",      "report",    "plan",
      "question",    "well",     "day",          "morning",  "afternoon", "design",    "feedback",
      "issue",       "fix",      "server",       "client",   "app",       "version",   "test",
      "change",      "list",     "idea",         "remember", "follow",    "schedule",  "deadline",
      "invoice",     "contract", "launch",       "roadmap",  "Tuesday",   "Wednesday", "Thursday",
      "deployment",  "document", "presentation", "quarter",  "numbers",   "slides",    "agenda",
      "summary",     "Sarah",    "Michael",      "Anna",     "café",      "Zürich",    "München",
      "naïve",       "résumé",   "São",          "Paulo",    "Müller",    "Straße",    "Kraków",
      "Ørsted",      "façade",   "jalapeño",     "crème",    "brûlée",    "Dvořák",    "Göteborg",
      "smörgåsbord", "déjà",     "über",         "Ångström", "Łódź",      "piñata",    "niño",
      "Москва",      "привет",   "Αθήνα",        "東京",     "会議",      "Genève",    "Málaga",
      "Åre",
  };
  // The tail: pronounceable made-up words (project names, jargon, names).
  static const char* const kSyllables[] = {
      "ka",  "lo",  "mi",  "ren", "tor", "va",  "zu",  "bel", "cor", "dan",  "el",  "fin", "gar",
      "hal", "ix",  "jo",  "kel", "lum", "mor", "nex", "ol",  "pra", "quin", "ros", "sel", "tra",
      "ul",  "ven", "wex", "yor", "zan", "bri", "cla", "dro", "fle", "gri",  "plo", "sta", "tri"};
  constexpr size_t kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];
  std::set<std::string> seen(words.begin(), words.end());
  // The total size, with the hand-written words counted in it.
  constexpr size_t kSize = 40000;
  // n numbers the attempts, not the words: an attempt that repeats a known word adds nothing and
  // the loop goes on. Two, three and four syllables take turns. n = 0 gives "ka" + "ren", n = 1
  // gives "lo" + "ren" + "el".
  for (size_t n = 0; words.size() < kSize; ++n) {
    std::string word;
    size_t rest = n;
    const int syllables = 2 + static_cast<int>(n % 3);
    for (int s = 0; s < syllables; ++s) {
      word += kSyllables[rest % kSyllableCount];
      // The division moves on to the next base-39 digit of n. The added offset varies the later
      // syllables while n is small; without it n = 1 would give "lokaka" instead of "lorenel".
      rest = rest / kSyllableCount + s * 7 + 3;
    }
    // Repeats do occur: n = 1521 yields syllables 0 and 42 % 39 = 3, which is "karen" again, as
    // for n = 0.
    if (seen.insert(word).second) words.push_back(word);
  }
  return words;
}

// A personal dictionary of a few hundred entries: brands, names and jargon.
inline std::vector<std::string> benchDictionary() {
  std::vector<std::string> terms = {
      "Kubernetes", "PostgreSQL",  "GraphQL",   "TypeScript", "gRPC",      "OAuth",  "macOS",
      "iPhone",     "GitHub",      "Jira",      "Figma",      "Zürich",    "Müller", "Ørsted",
      "SwiftUI",    "WebAssembly", "Terraform", "gonna",      "wanna",     "kinda",  "ASAP",
      "Q3",         "OKR",         "KPI",       "Dvořák",     "São Paulo", "café",   "naïve"};
  const std::vector<std::string> words = benchVocabulary();
  // Starts behind the hand-written words, of which there are fewer than 200, so the picks are
  // made-up words. The 28 terms above leave 272 to add, and the last index is 400 + 271 * 97 =
  // 26687, so the modulo does not wrap at the present sizes.
  for (size_t i = 400; terms.size() < 300; i += 97) {
    std::string term = words[i % words.size()];
    // Capitalises an ASCII first letter, as in a name. Any other first byte stays as it is, so the
    // lead byte of a UTF-8 character would not be damaged.
    term[0] = static_cast<char>(term[0] >= 'a' && term[0] <= 'z' ? term[0] - 32 : term[0]);
    terms.push_back(term);
  }
  return terms;
}
