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
};

}  // namespace parlino
