/*
 * Answers whether a single token is one of a fixed set of English function words, by an exact
 * binary search in a table built at compile time, so a call allocates nothing and changes no
 * state.
 */
#include "library/search/function_words.h"

#include <algorithm>
#include <array>

namespace parlino {

namespace {

// The usual English stop list, contractions cut at the apostrophe as a
// search cuts them, and the fillers a dictation transcribes. Sorted, so that
// a lookup is a binary search; the static_assert keeps it so.
constexpr std::array<std::string_view, 172> kFunctionWords = {
    "a",          "about",  "above",     "after",      "again",  "against", "ah",     "ain",
    "all",        "also",   "am",        "an",         "and",    "any",     "are",    "aren",
    "as",         "at",     "be",        "because",    "been",   "before",  "being",  "below",
    "between",    "both",   "but",       "by",         "can",    "could",   "couldn", "d",
    "did",        "didn",   "do",        "does",       "doesn",  "doing",   "don",    "down",
    "during",     "each",   "eh",        "er",         "few",    "for",     "from",   "further",
    "had",        "hadn",   "has",       "hasn",       "have",   "haven",   "having", "he",
    "her",        "here",   "hers",      "herself",    "him",    "himself", "his",    "hm",
    "hmm",        "how",    "i",         "if",         "in",     "into",    "is",     "isn",
    "it",         "its",    "itself",    "just",       "ll",     "m",       "ma",     "me",
    "might",      "mightn", "more",      "most",       "must",   "mustn",   "my",     "myself",
    "needn",      "no",     "nor",       "not",        "now",    "o",       "of",     "off",
    "oh",         "ok",     "okay",      "on",         "once",   "only",    "or",     "other",
    "our",        "ours",   "ourselves", "out",        "over",   "own",     "re",     "s",
    "same",       "shall",  "shan",      "she",        "should", "shouldn", "so",     "some",
    "such",       "t",      "than",      "that",       "the",    "their",   "theirs", "them",
    "themselves", "then",   "there",     "these",      "they",   "this",    "those",  "through",
    "to",         "too",    "uh",        "um",         "under",  "until",   "up",     "us",
    "ve",         "very",   "was",       "wasn",       "we",     "were",    "weren",  "what",
    "when",       "where",  "which",     "while",      "who",    "whom",    "why",    "will",
    "with",       "won",    "would",     "wouldn",     "y",      "yeah",    "yes",    "you",
    "your",       "yours",  "yourself",  "yourselves",
};
// Order is by byte value, and a word comes before longer ones it begins: "do", "does", "doesn",
// "doing". A size larger than the number of words fails here too, since the spare entries would be
// empty strings after "yourselves". A word listed twice in a row passes, and does no harm to the
// lookup.
static_assert(std::ranges::is_sorted(kFunctionWords));

}  // namespace

// Compares whole tokens byte for byte, so the caller must pass them already folded and cut: "The"
// and "don't" give false, while "the", "don" and "t" give true. An empty token gives false.
bool isFunctionWord(std::string_view token) {
  // The search stops at the first entry not less than the token: for "dog" that is "doing", which
  // differs, so the answer is false.
  return std::binary_search(kFunctionWords.begin(), kFunctionWords.end(), token);
}

}  // namespace parlino
