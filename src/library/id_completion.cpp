// Completing a dictation's id as a person types it.
//
// Overview: the newest rows are read one after the other, each telling
// whether its id matches; when what was typed matches a large share of the
// library (nothing typed, a first character), a page of matches is found
// within a few hundred rows. When kWalkedFirst rows hold fewer than
// kDenseMatches matches, the matches are rare, and reading on would take
// long: the ids that match are then found in the index on id instead, their
// seqs sorted newest first, and each row read in turn for whether it is
// finished, until the page is full. A library whose schema lacks the index
// (or keeps seq apart from the rowid) is read newest first to the end.
//
// Details: `total` is known when the reading reached the last row or every
// row the index found; so that a short list is counted, the rows the index
// found are all read when there are at most kCountedCandidates of them.
#include <algorithm>
#include <functional>
#include <utility>

#include "library/completion_statements.h"
#include "library/id_prefix.h"
#include "library/library.h"
#include "library/sqlite/read_transaction.h"
#include "text/case_mapping.h"

namespace parlino {

namespace {

// Rows read newest first before the index on id is asked. Reading a row
// costs about a microsecond at a million; looking one up by seq, ten.
constexpr int64_t kWalkedFirst = 500;
// Matches among those rows that make reading on cheaper than the index: at
// this share (1.6%) both take about as long.
constexpr int64_t kDenseMatches = 8;
// Rows the index finds that are all read for the total.
constexpr int64_t kCountedCandidates = 200;

}  // namespace

IdMatches Library::idsBeginningWith(std::string_view typed, int64_t limit) {
  connection_.startOperation(kTooLong, kTimeLimit);
  // The rows read newest first and those the index finds are of one library.
  const sqlite::ReadTransaction transaction(connection_);
  const std::string upper = upperCased(typed);
  const SchemaFacts::Indexes indexed = indexes();
  // The seq is what the index holds beside each id only when it is the rowid.
  const bool byIndex = !typed.empty() && indexed.id && indexed.createdAt;

  IdMatches matches;
  {
    const sqlite::Named values[] = {{":typed", typed}, {":upper", std::string_view(upper)}};
    sqlite::Statement rows = connection_.prepare(statements::idsNewestFirst, values);
    int64_t read = 0;
    bool ended = false;
    while (static_cast<int64_t>(matches.ids.size()) <= limit) {
      if (byIndex && read == kWalkedFirst &&
          static_cast<int64_t>(matches.ids.size()) < kDenseMatches) {
        break;
      }
      if (!rows.step()) {
        ended = true;
        break;
      }
      ++read;
      if (rows.integer(statements::kNewestOffered) != 0) {
        matches.ids.push_back(rows.text(statements::kNewestId).value_or(""));
      }
    }
    if (ended || static_cast<int64_t>(matches.ids.size()) > limit) {
      matches.more = static_cast<int64_t>(matches.ids.size()) > limit;
      if (matches.more) {
        matches.ids.resize(static_cast<size_t>(limit));
      } else {
        matches.total = static_cast<int64_t>(matches.ids.size());
      }
      return matches;
    }
  }

  // Rare matches: the index finds them all, the newest are read first.
  matches.ids.clear();
  const auto bounds = idPrefixRanges(typed, upper);
  std::vector<int64_t> seqs;
  sqlite::Statement found;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    // A range that repeats an earlier one is left empty.
    if (bounds[i].empty() && bounds[i + 1].empty()) continue;
    const sqlite::Named values[] = {{":low", std::string_view(bounds[i])},
                                    {":high", std::string_view(bounds[i + 1])},
                                    {":typed", typed},
                                    {":upper", std::string_view(upper)}};
    if (found) {
      found.rebind(values);
    } else {
      found = connection_.prepare(statements::idSeqsInRange, values);
    }
    while (found.step()) seqs.push_back(found.integer(0));
  }
  std::sort(seqs.begin(), seqs.end(), std::greater<>());
  seqs.erase(std::unique(seqs.begin(), seqs.end()), seqs.end());
  const bool counting = static_cast<int64_t>(seqs.size()) <= kCountedCandidates;
  int64_t offered = 0;
  size_t next = 0;
  const sqlite::Named noSeq[] = {{":seq", int64_t{0}}};
  sqlite::Statement row = connection_.prepare(statements::offeredIdBySeq, noSeq);
  for (; next < seqs.size() && (counting || offered <= limit); ++next) {
    const sqlite::Named seq[] = {{":seq", seqs[next]}};
    row.rebind(seq);
    if (!row.step()) continue;
    if (++offered <= limit) matches.ids.push_back(row.text(0).value_or(""));
  }
  matches.more = offered > limit;
  if (next == seqs.size()) matches.total = offered;
  return matches;
}

}  // namespace parlino
