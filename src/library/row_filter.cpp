#include "library/search/search_filter.h"

#include "text/folded.h"

namespace parlino {

bool SearchFilter::admits(int64_t seq, double createdAt,
                          std::optional<std::string_view> appName) const {
  if (belowSeq && seq >= *belowSeq) return false;
  if (fromSeq && seq < *fromSeq) return false;
  if (since && !(createdAt >= *since)) return false;
  if (appFolded) {
    if (!appName || appName->empty()) return false;
    if (foldedForComparison(*appName) != *appFolded) return false;
  }
  return true;
}

}  // namespace parlino
