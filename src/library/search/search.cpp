// Overview: how a search finds its rows.
//
// The question's words are cut as the index cuts them (search_terms): words
// are runs of letters and digits, read until they hold twelve tokens of the
// full-text table's own tokenizer, and each word matches as a prefix.
//
// Exact (every word must match; the answer is the plain statement's rows,
// newest first, whichever way they are reached):
//   1. page estimate: the index's own b-tree tells how many pages each word's
//      entries fill (index_pages); when all together fill few, the plain
//      statement is the quickest way and runs as it is;
//   2. newest rows: the newest rows are checked against the words with the
//      tokenizer (term_matcher), which also shows how common each word is.
//      The statements load the texts until one is longer than
//      SearchTuning::rowPrefixBytes; from there each text is read only as
//      far as its first rowPrefixBytes (row_words), so a dictation of
//      megabytes costs little when it shows the words early. A row its
//      beginning leaves open is settled when its turn comes: by the rarest
//      words driving from it (step 3) when they are cheap to match,
//      otherwise by reading it whole;
//   3. rarest-word drive: past the newest rows, the rarest words drive an
//      FTS5 match newest first, as many as make it cheapest (their pages
//      against the rows they leave to check), and the others are checked on
//      each row found. When no drive costs less than reading on through the
//      newest rows, and they hold no match, FTS5 is first asked, cheaply,
//      whether any row holds the rarest words together; when none does,
//      nothing matches and the search ends (most questions an assistant asks
//      match nothing as a whole); otherwise the newest rows keep driving.
//      A word that begins no other term of the index drives whole, the
//      same rows streamed rather than first gathered (lone_terms); a row's
//      texts are first looked over as bytes, past ASCII as the tokenizer
//      folds them (ascii_folding), so most rows that lack a word are never
//      cut into tokens;
//   4. plain statement: past the work budgets of SearchTuning (rows:
//      candidateBudget, scanBudget; and bytes: readBytes, wholeBytes, since
//      a row's status lies past its texts, so every row read is read to its
//      end), and wherever the table's declaration is not one the fast path
//      understands.
// Closest (the words together match nothing; closest_matches, its policy in
// closest_policy), ranked by relevance rather than newest first:
//   1. content words: function words ("does", "the", "why") are left out,
//      unless the question holds nothing else;
//   2. stems: each content word matches as itself or by its porter stem, each
//      as a prefix ("called" also as "call"*), the stemmer made over the
//      table's own tokenizer, so no second index is needed; a stem's "i"
//      made of a "y" after a vowel is the "y" again ("buy"*, not "bui"*);
//      a word of fewer than kShortWordLetters letters matches whole, with
//      its regular endings ("go", "goes", "going"), not as a prefix of far
//      more words than its own, and where the word whole is in too many
//      rows to read, its endings are left out with it; held whole by no
//      row, it matches as a prefix after all ("dev", "developer");
//   3. repair: a word found in no finished dictation (one no term of the
//      index begins with, whatever its page estimate) is read as the nearest
//      term with its first letter that a finished dictation holds, within
//      the edits SearchTuning's repair thresholds allow for its letters (the
//      commoner among finished rows on ties), from FTS5's vocabulary in
//      temporary tables (closest_repair): the terms that begin with its
//      first few letters, and each spelling one edit away within those
//      letters looked up exactly, the number of letters chosen by what each
//      way reads, so a second edit is seen only past them; a word with none
//      near, or outside the thresholds, is left out, and named; one the
//      synonym table lists is spelt right and is not repaired; a repair
//      that gives a word asked for beside it adds nothing;
//   synonyms: with the process's table of WordNet's synonyms (synonyms.h),
//      each word, one found nowhere too, is also matched as its first
//      SearchTuning::closestSynonyms synonyms (but a word naming a kind of
//      app, which says where it was dictated); a synonym counts only in a
//      row lacking its word, weighing less than the word, and holds it only
//      when the word is found nowhere, so otherwise it only orders rows
//      holding as many words (closest_ranking);
//   4. ranked: the words are scored by bm25 over both columns, newest first
//      among equals, the filter applied to each row (closest_ranking): each
//      form's rows are read once, rarest first, every row's score is bounded
//      from above without its size, and exact scores are computed only while
//      a bound can still beat the answer's last row, however many rows that
//      takes; a word in many rows weighs little and costs most, so it is left
//      to the others, and when every word is that common, the rows holding
//      all of them come first, from the whole library where their pages
//      allow, then the newest holding the most of them, and the heading says
//      how much was looked at. An index without row sizes is ranked by FTS5
//      itself. A page after the first passes over the best `offset` rows.
//   5. words held first: where the index keeps row sizes, the rows holding
//      more of the content words come before those holding fewer, whatever
//      their lengths, then those holding more of them in the form asked,
//      matched whole, where that form is in at most closestAskedShare of the
//      rows; bm25 ordering those holding as many; a phrase in more
//      than closestTellingShare of the rows, or of a word that asks after
//      something said ("say", "mention"), is scored but holds no word.
//      A word naming a kind of app ("email", "slack"; appKinds in
//      closest_policy) is also held by a row made in such an app, weighing
//      as a phrase found once: evidence, never a filter;
//   6. near-copies folded (near_copies): rows whose texts are the same once
//      numbers, dates, times, weekday and month names and case are set
//      aside take one place, the best shown with the others' ids named under
//      it; the ranking goes on until the places are filled by distinct rows.
//      `offset` counts ranked rows, the folded ones too, so a walk over the
//      pages names every row once.
// The answer's heading names the words used, those read as another, those
// read as an app, those left out as found nowhere, and whether near-copies
// were folded.
//
// A filter (time window, app, page) narrows the rows of every step alike, so
// closest matches honour it as exact ones do.
//
// Details: every statement of one search runs in the caller's read
// transaction, so a writer committing in between changes nothing halfway.
// The rows the fast path found are handed over with what it read of them
// (found_row), so the answer reads only their texts, and only as far as it
// shows them.
#include "library/search/search.h"

#include <algorithm>

#include "library/mcp_error.h"
#include "library/search/closest_matches.h"
#include "library/search/fast_search.h"
#include "library/search/fts_declaration.h"
#include "library/search/fts_query.h"
#include "library/search/search_statements.h"
#include "library/search/search_terms.h"
#include "library/sqlite/result_code.h"

namespace parlino {

const FtsTokenizer* Search::tokenizer() {
  if (tokenizer_.made) return tokenizer_.get();
  LookedUp<std::string>& declaration = schema_.declaration;
  if (!declaration.made) {
    std::optional<std::string> sql;
    try {
      sqlite::Statement statement = connection_.prepare(statements::ftsDeclaration);
      if (statement.step()) sql = statement.text(statements::ftsDeclarationRow::kSql);
    } catch (const MCPError& error) {
      // A lock is worth another try; anything else leaves the plain
      // statement, which answers the same.
      if (sqlite::isLock(error.sqliteCode())) return nullptr;
    }
    declaration = {.made = true, .found = std::move(sql)};
  }
  const auto words = declaration.found ? fastSearchTokenizer(*declaration.found) : std::nullopt;
  if (words) tokenizerWords_ = *words;
  tokenizer_ = {.made = true,
                .found = words ? FtsTokenizer::create(connection_, *words) : std::nullopt};
  return tokenizer_.get();
}

const FtsTokenizer* Search::stemmer() {
  if (stemmer_.made) return stemmer_.get();
  if (tokenizer() == nullptr) return nullptr;
  // FTS5's porter wraps the tokenizer named after it, so the stems are those
  // of the very tokens the index holds.
  std::vector<std::string> words = {"porter"};
  words.insert(words.end(), tokenizerWords_.begin(), tokenizerWords_.end());
  stemmer_ = {.made = true,
              .found = tokenizerWords_.front() == "porter"
                           ? std::nullopt
                           : FtsTokenizer::create(connection_, words)};
  return stemmer_.get();
}

IndexPages& Search::indexPages() {
  if (!indexPages_) indexPages_ = std::make_unique<IndexPages>(connection_);
  return *indexPages_;
}

void Search::useIdleTime(const std::function<bool()>& stop) {
  readWantedRowSizes(connection_, schema_.rowSizes, tuning_.closestSizesMost, stop);
}

SearchOutcome Search::find(std::string_view text, int64_t limit, bool closest,
                           const RowFilter& filter, int64_t closestSkipped) {
  SearchOutcome result;
  const FtsTokenizer* tokenizer = this->tokenizer();
  if (tokenizer == nullptr) {
    std::string expression = ftsQuery(text);
    if (!expression.empty()) result.plainExpression = std::move(expression);
    return result;
  }
  const std::vector<SearchTerm> terms = searchTerms(text, *tokenizer);
  if (matchExpression(terms).empty()) return result;

  {
    FastSearch fast(connection_, indexPages(), *tokenizer, terms, tuning_, filter);
    const uint32_t all = (uint32_t{1} << terms.size()) - 1;
    result.seqs = fast.cheap(all) ? fast.plain(all, limit) : fast.search(all, limit);
    result.kept = fast.keptRows(result.seqs);
  }
  if (!result.seqs.empty() || !closest) return result;

  ClosestOutcome closestOutcome = closestMatches(
      {connection_, *tokenizer, stemmer(), indexPages(), tuning_, &schema_.rowSizes,
       synonyms_ != nullptr && tuning_.closestSynonyms > 0 ? synonyms_->table() : nullptr},
      terms, filter, closestSkipped, limit);
  result.seqs = std::move(closestOutcome.seqs);
  result.folded = std::move(closestOutcome.folded);
  result.closest = std::move(closestOutcome.words);
  return result;
}

}  // namespace parlino
