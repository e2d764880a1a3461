#include "library/search/row_sizes.h"

#include <algorithm>
#include <array>
#include <limits>

#include "library/mcp_error.h"
#include "library/search/closest_statements.h"

namespace parlino {

namespace {

// Rows of the pass between two questions whether to stop: some thousandth
// of a second.
constexpr int64_t kRowsBetweenStops = 16384;

// What the pass over the rows' sizes keeps, in seq order from the first
// row's: the table's rowid order, which a full pass follows.
struct SizesPass {
  RowSizes* kept;
  int64_t most;  // rows past the first, at most
  const std::function<bool()>* stop;
  int64_t rows = 0;
  bool failed = false;
  bool stopped = false;
};

void keepSize(sqlite3_context* context, int /*count*/, sqlite3_value** values) {
  auto* pass =
      static_cast<SizesPass*>(sqlite3_value_pointer(values[0], statements::kRowSizesPointer));
  if (pass == nullptr || pass->failed) return;
  if (*pass->stop && pass->rows++ % kRowsBetweenStops == 0 && (*pass->stop)()) {
    // An error is what ends an aggregate's statement before its last row.
    pass->stopped = true;
    sqlite3_result_error(context, "stopped", -1);
    return;
  }
  RowSizes& kept = *pass->kept;
  const int64_t seq = sqlite3_value_int64(values[1]);
  if (kept.sizes.empty()) kept.first = seq;
  const int64_t at = seq - kept.first;
  if (at < 0 || at >= pass->most) {
    pass->failed = true;
    return;
  }
  if (at >= std::ssize(kept.sizes)) kept.sizes.resize(static_cast<size_t>(at), RowSizes::kLookUp);
  const void* blob = sqlite3_value_blob(values[2]);
  const std::string_view bytes =
      blob == nullptr ? std::string_view()
                      : std::string_view(static_cast<const char*>(blob),
                                         static_cast<size_t>(sqlite3_value_bytes(values[2])));
  const int64_t size = varintSum(bytes, 0);
  const uint16_t size16 =
      size < RowSizes::kLookUp ? static_cast<uint16_t>(size) : RowSizes::kLookUp;
  // Nearly every row comes right after the last one kept, holes filled.
  if (at == std::ssize(kept.sizes)) {
    kept.sizes.push_back(size16);
  } else {
    kept.sizes[static_cast<size_t>(at)] = size16;
  }
}

void endSizes(sqlite3_context* context) {
  sqlite3_result_null(context);
}

// The statement that reads into `pass` the size of every row after `after`.
sqlite::Statement sizesStatement(sqlite::Connection& connection, SizesPass& pass, int64_t after) {
  const std::array<sqlite::Named, 2> values{
      {{":sizes", sqlite::Pointer{&pass, statements::kRowSizesPointer}}, {":after", after}}};
  return connection.prepare(statements::closestRowSizes, values);
}

}  // namespace

int defineRowSizesFunction(sqlite::Connection& connection) {
  return connection.defineAggregate(statements::kRowSizesFunction, 3, &keepSize, &endSizes);
}

std::optional<std::string> readIndexTotals(sqlite::Connection& connection, RowSizes* kept) {
  sqlite::Statement totals = connection.prepare(statements::closestTotals);
  if (!totals.step()) return std::nullopt;
  std::string block(totals.blob(0));
  if (kept == nullptr) return block;
  sqlite::Statement structure = connection.prepare(statements::closestStructure);
  const std::string_view layout = structure.step() ? structure.blob(0) : std::string_view();
  if (kept->totals != block || kept->structure != layout) {
    *kept = RowSizes{};
    kept->totals = block;
    kept->structure = layout;
  }
  return block;
}

void readRowSizes(sqlite::Connection& connection, RowSizes& kept, int64_t rows, int64_t most,
                  const std::function<bool()>& stop) {
  if (kept.read) return;
  if (kept.sizes.empty())
    kept.sizes.reserve(static_cast<size_t>(std::clamp<int64_t>(rows, 0, most)));
  // The last row kept is always one the pass read; holes lie before it.
  const int64_t after = kept.sizes.empty() ? std::numeric_limits<int64_t>::min()
                                           : kept.first + std::ssize(kept.sizes) - 1;
  SizesPass pass{.kept = &kept, .most = most, .stop = &stop};
  try {
    sqlite::Statement sizes = sizesStatement(connection, pass, after);
    while (sizes.step()) {
    }
  } catch (const MCPError&) {
    if (!pass.stopped) throw;
    return;
  }
  kept.read = true;
  if (pass.failed) kept.sizes.clear();
  kept.sizes.shrink_to_fit();
}

void readWantedRowSizes(sqlite::Connection& connection, RowSizes& kept, int64_t most,
                        const std::function<bool()>& stop) {
  if (!kept.pending()) return;
  const std::optional<std::string> totals = readIndexTotals(connection, &kept);
  // Read at another state, the wish went with what was kept.
  if (!totals || !kept.pending()) return;
  size_t offset = 0;
  const auto rows = static_cast<int64_t>(readVarint(*totals, offset));
  readRowSizes(connection, kept, rows, most, stop);
}

int64_t varintSum(std::string_view bytes, size_t offset) {
  int64_t sum = 0;
  while (offset < bytes.size()) sum += static_cast<int64_t>(readVarint(bytes, offset));
  return sum;
}

uint64_t readVarint(std::string_view bytes, size_t& offset) {
  uint64_t value = 0;
  for (int i = 0; i < 9 && offset < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[offset++]);
    if (i == 8) return (value << 8) | byte;
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace parlino
