#pragma once

#include <span>
#include <string>
#include <string_view>

namespace parlino::wordnet {

// One part of speech of a WordNet database, as the texts of its files:
// index.POS, data.POS and POS.exc (the irregular forms; may be empty), and
// its number in sense keys (1 noun, 2 verb, 3 adjective, 4 adverb).
struct PartOfSpeech {
  int number = 0;
  std::string_view index;
  std::string_view data;
  std::string_view exceptions;
};

// How much of WordNet the table keeps. WordNet counts how often each sense
// of a word was seen in its tagged corpus (cntlist.rev): a word is kept
// only when some sense of it was seen, with its `senses` most seen senses
// over every part of speech, leaving out those seen less than a
// `rareShare`th as often as its most seen one ("big" as "boastfully"), and
// at most `synonyms` words of the same meaning in all. Without the counts,
// a word keeps the first `senses` senses WordNet lists, most common first.
struct TableLimits {
  int senses = 3;
  int rareShare = 8;
  int synonyms = 6;
};

// The synonym table the server reads (library/search/synonyms.h): one line
// a word, "word<TAB>synonym synonym ...", sorted by the bytes of the word,
// each synonym a word of the same synset as one of the word's senses, the
// most seen sense first. `counts` is the text of cntlist.rev (may be empty). Only
// single words of lower-case ASCII letters are kept, as words and as
// synonyms (no names, no phrases); a synonym has three letters at least. An
// irregular form WordNet lists ("mice", "went") stands for its base form,
// which comes first among its synonyms; so do an adjective's comparative
// and superlative by the regular endings ("larger", "happiest"), unless
// they are words of their own or the adjective's are irregular.
std::string synonymTable(std::span<const PartOfSpeech> parts, std::string_view counts,
                         const TableLimits& limits = {});

}  // namespace parlino::wordnet
