#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"

namespace parlino {

// The closest matches' choices, as pure functions over plain values; the
// statements around them only gather the values.

// The indexes of the terms the closest matches rank by: the content words,
// those with tokens that are not function words (isFunctionWord); when every
// word is one, all words with tokens, since they are then all the question
// holds. A word repeated counts once.
std::vector<size_t> contentWords(std::span<const SearchTerm> terms);

// A word found nowhere as every step of its repair reads it, decoded once:
// its letters (the bytes of each code point, within `token`, which must
// outlive it) and how many edits a term standing in for it may lie away,
// none when it is not repaired.
struct RepairWord {
  std::string_view token;
  std::vector<std::string_view> letters;
  int most = 0;
};

// `token` as its repair reads it. The edits it may take, by its letters, as
// SearchTuning's thresholds set them: none under closestRepairShortest (a
// short word has too many neighbours one edit away for any of them to mean
// much) or over closestRepairLongest (its spellings grow with the square of
// its letters); closestOneEditLetters sets where one edit becomes
// closestMostEdits.
RepairWord repairWord(std::string_view token, const SearchTuning& tuning);

// The distance between two tokens, given as their letters: insertions,
// deletions, substitutions and swaps of two neighbours each count one.
// Anything above `most` is reported as most + 1; lengths further apart than
// that are not compared at all.
int editDistance(std::span<const std::string_view> a, std::span<const std::string_view> b,
                 int most);
// As above, the tokens decoded first.
int editDistance(std::string_view a, std::string_view b, int most);

// A term of the index with the number of rows that hold it.
struct IndexedTerm {
  std::string term;
  int64_t rows = 0;
};

// A term of a list that may stand in for a word, and how far it lies.
struct NearTerm {
  size_t index;
  int distance;
};

// The terms that may stand in for `word`: those that share its first letter
// and that it does not begin (a term it begins would have matched it), no
// more than word.most edits away; the nearest first, then the one in more
// rows, then the first in order.
std::vector<NearTerm> nearTerms(const RepairWord& word, std::span<const IndexedTerm> terms);

// The term that stands in for `word`: the first of nearTerms that some row
// holds. Nothing when none is near enough.
std::optional<std::string> nearestTerm(const RepairWord& word, std::span<const IndexedTerm> terms);

// The prefix a word's stem is matched by, beside the word itself, given the
// stemmer's stem of `token`: the stem, except that a final "i" the stemmer
// made of a "y" after a vowel goes back to the "y" ("buy" -> "bui" -> "buy",
// "keys" -> "kei" -> "key"). Such a word keeps its "y" in all its forms
// ("buys", "buying", "keyed"), so "bui" and "kei" would only reach unrelated
// words ("built", "keith"); after a consonant the "i" is what the forms hold
// ("parties", "studied").
std::string stemPrefix(std::string_view token, std::string_view stem);

// A word of fewer letters than this, matched as a prefix, matches more other
// words than its own forms ("go" begins "good" and "government", "pr"
// "price"): the closest matches match it whole (shortWordForms).
inline constexpr size_t kShortWordLetters = 4;

// The spellings a short word (case folded) is matched as, each whole: the
// word itself first, then, for a word of the letters a to z, the regular
// endings English adds to it ("goes", "going"; "using", "seeing"; a last
// consonant after one vowel doubled: "planned", "runner").
std::vector<std::string> shortWordForms(std::string_view token);

// Whether a token (case folded) is one of the words a question uses to ask
// after something said ("what did I say about", "did I mention", "did I tell
// Sam"), or "go" in its forms ("where did we go", "when does it go out"):
// they are about the asking, rarely what was dictated, so a row holding one
// is scored for it but does not count it among the words held.
bool isAskingWord(std::string_view token);

// The kinds of app a question may name as where a dictation was made ("that
// email to the landlord"), from appKinds' table.
enum class AppKind { kMail, kMessaging, kNotes, kReminders, kCalendar };

// One row of the table: what the heading calls the kind, the question's
// words that name it (as the index's tokenizer gives them, case folded), and
// the apps of that kind, as foldedForComparison gives their names.
struct AppKindRow {
  AppKind kind;
  std::string_view said;
  std::span<const std::string_view> words;
  std::span<const std::string_view> apps;
};
std::span<const AppKindRow> appKinds();

// The kind a question's token names, if any.
std::optional<AppKind> appKindOfWord(std::string_view token);

// Whether an app name, folded by foldedForComparison, is of `kind`: the whole
// name or one of its words (split at spaces) is one of the kind's apps, so
// "microsoft outlook" is a mail app and "google calendar" a calendar app.
bool appIsOfKind(std::string_view foldedApp, AppKind kind);

// What the heading calls the kind: "a mail app".
std::string_view appKindSaid(AppKind kind);

}  // namespace parlino
