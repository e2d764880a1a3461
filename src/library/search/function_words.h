#pragma once

#include <string_view>

namespace parlino {

// Whether `token` (one token as the index's tokenizer cuts it: lower case,
// without diacritics) is an English function word: a pronoun, article,
// auxiliary, preposition, conjunction or question word, a piece of a
// contraction ("don", "t", "ll"), or a filler of speech ("um", "uh"). Such
// words are in most dictations and say nothing about which one was meant,
// so the closest matches leave them out.
bool isFunctionWord(std::string_view token);

}  // namespace parlino
