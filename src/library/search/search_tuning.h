#pragma once

#include <cstdint>

namespace parlino {

// The fast search's work budgets. The defaults suit libraries of any size;
// tests make them small, so that a small library takes every path.
struct SearchTuning {
  // Newest rows read to learn how common each word is.
  int sampleRows = 256;
  // Below this many index pages for all words together, the plain statement
  // is cheap and runs as it is.
  double plainPages = 400;
  // Rows found through the most telling words before the plain statement
  // takes over.
  int candidateBudget = 20000;
  // Rows read past the sample, newest first, when every word is common.
  int scanBudget = 10000;
  // Index pages FTS5 may read to learn that no row holds the rarest words
  // together, which ends a search that found nothing among the newest rows.
  double absentPages = 300;
  // Bytes of each text read first to check a row's words: a few minutes of
  // speech, so most dictations are read whole at once, and one of megabytes
  // that shows the words early is settled without reading the rest.
  int64_t rowPrefixBytes = 16384;
  // Bytes of texts in the newest rows read to learn how common each word is:
  // a row's status lies past its texts, so each is read to its end, and a
  // few dictations of megabytes tell as much as hundreds of short ones.
  int64_t sampleBytes = int64_t{16} << 20;
  // Bytes of texts in the rows one search steps over, and in the texts it
  // reads whole to check words, before the plain statement takes over.
  // Stepping over a row of megabytes follows the chain of pages it lies on,
  // some 4 GB a second; checking words in a text, some 200 MB a second.
  int64_t readBytes = int64_t{1} << 30;
  int64_t wholeBytes = int64_t{32} << 20;
  // Bytes of text checked for words in the time FTS5 reads one index page of
  // entries: what weighs the rows a way of driving reads against the pages
  // its driving words fill.
  int64_t pageTextBytes = 2048;

  // Closest matches (closest_matches):
  // Index pages above which a word is not asked whether it occurs at all:
  // it surely does, and asking would merge every entry of a short prefix.
  // Also where FTS5 ranks (an index without row sizes): the pages above
  // which a word is too common to rank by.
  double closestCommonPages = 64;
  // Where FTS5 ranks: the index pages the words ranked by may fill together.
  double closestRankPages = 192;
  // Index pages above which a word's form is too common to read for the
  // ranking at all. Some 500 rows of one term fill a page, but a prefix's
  // terms share rows, so a form with many more pages than closestCommonRows
  // would fill may still be in fewer rows.
  double closestUnreadPages = 512;
  // Rows above which a form is too common to rank by: bm25 gives it little
  // weight, and its rows cost the most to score.
  int closestCommonRows = 30000;
  // Rows read for all forms together; the forms past it are left out.
  int closestReadRows = 150000;
  // Index pages above which a form's rows are read inside one call of a
  // function of ours, not a step of a statement each: it looks the form up
  // twice, which the steps it spares outweigh past some hundreds of rows
  // (the benchmark's closest sentences at 1M took 0.86-0.95 the time; the
  // quality set at 20k 0.98).
  double closestWalkPages = 1;
  // When every word is too common to rank by: the index pages the words may
  // fill together for FTS5 to find the rows holding all of them over the
  // whole library, and the rows so found checked against the filter.
  double closestHoldingPages = 8192;
  int closestHoldingRows = 50000;
  // Sizes looked up one row at a time in one ranking, as a share of the
  // index's rows (one in this many), past which the size of every row is
  // wanted for that state of the index: read in one pass while the server
  // waits for the next request, and kept for the calls that follow
  // (row_sizes.h). Looking one size up costs some fifteen rows of the pass
  // (run inside SQLite by an aggregate of ours, without a step of the
  // statement a row). Past one in closestSizesNowShare, the pass runs at
  // once: the lookups left may cost more than it, and a first call that
  // looks up that many still pays for no more than a quarter of the pass
  // in lookups before it.
  int closestSizesShare = 100;
  int closestSizesNowShare = 40;
  // Rows past which no sizes are kept: two bytes each.
  int64_t closestSizesMost = 4'000'000;
  // Then the newest rows scored by how many of the words they hold.
  int closestScanRows = 2000;
  // Bytes of texts in those rows, when they are dictations of megabytes.
  int64_t closestScanBytes = int64_t{64} << 20;
  // The share of all rows above which a phrase, still scored, no longer
  // counts as holding its word for putting rows holding more words first.
  double closestTellingShare = 0.05;
  // The share of all rows above which a word's form as asked, matched whole,
  // no longer puts the rows holding it before those holding only another
  // form of the word: "flights" tells a row apart, "used" or "hours" do not.
  double closestAskedShare = 0.003;
  // Newest rows whose apps tell how common each kind of app a question names
  // is (closest_ranking).
  int closestAppSampleRows = 256;
  // Near-copies folded (near_copies): the rows whose texts are compared at
  // most, past which rows are shown as they come (0: none are folded), and
  // the bytes of a text past which it is never folded.
  int closestFoldRows = 1000;
  int64_t closestFoldBytes = 4096;
  // Where the ranking is not bm25's own (common words, or FTS5 ranks): the
  // rows read past an answer's, for each place, to fill the places near-copies
  // free.
  int closestFoldSpare = 3;
  // Words of the same meaning (synonyms.h), where the process has a table
  // of them: how many a content word is also matched as, at most, and what
  // one weighs against the word itself. A synonym's bm25 weight is its
  // own or the word's, whichever is lower, times closestSynonymWeight
  // (below 1), so a row holding the word beats one holding only a synonym,
  // other things equal; a synonym never counts as holding its word, so it
  // only orders rows holding as many of the words asked, unless the word is
  // found nowhere and its synonyms stand for it. 0 synonyms: none
  // is read, and the table is never loaded. On the quality benchmark, 3
  // synonyms at 0.7 found more of the questions asked in other words (20k:
  // 80% to 90% in the top 10; 1M: 40% to 50%) and lost no question of any
  // other kind.
  int closestSynonyms = 3;
  double closestSynonymWeight = 0.7;
  // Repairing a word found nowhere (closest_repair): the letters it must
  // have to be repaired at all, fewer leaving too many terms one edit away
  // for any to mean much, more making its spellings, which grow with the
  // square of its letters, too many to look up; the index's terms are rarely
  // longer.
  int closestRepairShortest = 3;
  int closestRepairLongest = 40;
  // The letters up to which a term standing in for a word lies one edit
  // away; past them, up to closestMostEdits.
  int closestOneEditLetters = 5;
  int closestMostEdits = 2;
  // Spellings one edit away looked up exactly to repair one word, at most:
  // fewer letters are kept as typed where more would need more look-ups.
  int closestRepairSpellings = 2048;
  // Terms nearest a word whose rows are read to learn how many of them are
  // finished, at most, and the newest rows read of each: a term in more
  // rows counts as finished in the share its newest are.
  int closestRepairChecked = 16;
  int closestRepairSampleRows = 32;
  // Terms read from the range of a word's first letters to repair it.
  int closestRepairTerms = 100000;
  // What looking up one spelling in the vocabulary costs, in index pages,
  // against reading the range of a word's first letters (closest_repair).
  // A look-up seeks in every segment; one passes over several spellings
  // where the index holds no term between them, most of all deep in a word.
  double closestProbePages = 1.5;

  // Index pages below which a word is matched as the prefix it is, never
  // asked whether it begins other terms (lone_terms): FTS5 gathers that few
  // entries quickly, and the question costs a table of the vocabulary made
  // on each connection (the quality set at 20k took 1.08 the time asked at
  // every page).
  double lonePages = 8;
};

}  // namespace parlino
