#pragma once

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

  // Closest matches (closest_matches):
  // Index pages above which a word is too common to rank by: it is in so
  // many rows that bm25 gives it little weight, and scoring them costs most.
  double closestCommonPages = 64;
  // Index pages the words ranked by may fill together.
  double closestRankPages = 192;
  // Newest rows scored by the words they hold when every word is too common.
  int closestScanRows = 2000;
  // Terms read from the range of a word's first letters to repair it.
  int closestRepairTerms = 100000;
  // What looking up one spelling in the vocabulary costs, in index pages,
  // against reading the range of a word's first letters (closest_repair).
  // A look-up seeks in every segment; one passes over several spellings
  // where the index holds no term between them, most of all deep in a word.
  double closestProbePages = 1.5;
};

}  // namespace parlino
