/*
 * Checks the text that format makes of a list of dictations and the UTC stamps that isoFormatter
 * prints. Both tests are tables compared with whole expected strings, so a changed blank,
 * separator or line break fails. The moment 1738332309.75 stands in both tables and must give the
 * same stamp in a header as on its own.
 */
#include "tools/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace parlino;

namespace {

using Dictation = Dictation;

// An appName of std::nullopt and an empty one are different inputs: the first drops the app part
// from the header, the second keeps it with nothing between its separators.
Dictation record(std::string id, double createdAt, std::string text,
                 std::optional<std::string> appName) {
  Dictation dictation;
  dictation.id = std::move(id);
  dictation.createdAt = createdAt;
  dictation.text = std::move(text);
  dictation.appName = std::move(appName);
  return dictation;
}

TEST(Format, RendersHeaderAndTextPerRecord) {
  struct Case {
    const char* what;
    std::vector<Dictation> records;
    std::string expected;
  };
  // One blank line joins the records and the text goes out untouched. A text that ends in a line
  // break therefore gives three in a row before the next header: its own and the separator's two.
  // Nothing follows the last record, and an empty text still leaves the header's line break.
  const std::vector<Case> cases = {
      {"empty list", {}, "No dictations found."},
      {"one record",
       {record("8c1f", 1738332309.75, "Book the flight for Monday.", "Mail")},
       "[2025-01-31T14:05:09Z \u00B7 Mail \u00B7 id 8c1f]\nBook the flight for Monday."},
      {"two records, one without an app",
       {record("8c1f", 1738332309.75, "Book the flight for Monday.", "Mail"),
        record("77ab", 1738224000.0, "Call the dentist.", std::nullopt)},
       "[2025-01-31T14:05:09Z \u00B7 Mail \u00B7 id 8c1f]\nBook the flight for Monday.\n\n"
       "[2025-01-30T08:00:00Z \u00B7 id 77ab]\nCall the dentist."},
      {"empty app name",
       {record("77ab", 1738224000.0, "Call the dentist.", "")},
       "[2025-01-30T08:00:00Z \u00B7  \u00B7 id 77ab]\nCall the dentist."},
      {"empty text",
       {record("77ab", 1738224000.0, "", "Mail")},
       "[2025-01-30T08:00:00Z \u00B7 Mail \u00B7 id 77ab]\n"},
      {"line breaks in the text",
       {record("77ab", 1738224000.0, "First line.\nSecond line.\n", "Notes"),
        record("", 0, "\n", std::nullopt)},
       "[2025-01-30T08:00:00Z \u00B7 Notes \u00B7 id 77ab]\nFirst line.\nSecond line.\n\n\n"
       "[1970-01-01T00:00:00Z \u00B7 id ]\n\n"},
      {"non-ASCII kept as stored",
       {record("\u6771\u4EAC", 1738224000.0, "Caf\u00E9 in Z\u00FCrich \U0001F600", "M\u00E4il")},
       "[2025-01-30T08:00:00Z \u00B7 M\u00E4il \u00B7 id \u6771\u4EAC]\n"
       "Caf\u00E9 in Z\u00FCrich \U0001F600"},
  };
  for (const auto& [what, records, expected] : cases) {
    EXPECT_EQ(format(records), expected) << what;
  }
}

TEST(IsoFormatter, PrintsWholeSecondsInUtcAndClampsToYearsOneTo9999) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Seconds are floored, so -0.5 belongs to the second that starts at -1, and even the smallest
  // negative double falls in 1969. Values beyond either limit, infinities included, take the
  // nearer one; NaN has none and gives the epoch. 2100 is no leap year, so one second leads from
  // 28 February to 1 March.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {-0.0, "1970-01-01T00:00:00Z"},
      {0.999, "1970-01-01T00:00:00Z"},
      {1738332309.75, "2025-01-31T14:05:09Z"},  // the fraction is dropped, not rounded
      {1738332309.999999, "2025-01-31T14:05:09Z"},
      {-0.5, "1969-12-31T23:59:59Z"},  // and dropped toward the past
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {-62135596800.0, "0001-01-01T00:00:00Z"},
      {-62135596800.5, "0001-01-01T00:00:00Z"},
      {-62135596801.0, "0001-01-01T00:00:00Z"},
      {-1e300, "0001-01-01T00:00:00Z"},
      {-inf, "0001-01-01T00:00:00Z"},
      {-62135596799.0, "0001-01-01T00:00:01Z"},
      {253402300799.0, "9999-12-31T23:59:59Z"},
      {253402300799.9, "9999-12-31T23:59:59Z"},
      {253402300800.0, "9999-12-31T23:59:59Z"},
      {1e300, "9999-12-31T23:59:59Z"},
      {inf, "9999-12-31T23:59:59Z"},
      {std::nan(""), "1970-01-01T00:00:00Z"},
      {-std::nan(""), "1970-01-01T00:00:00Z"},
      {std::numeric_limits<double>::denorm_min(), "1970-01-01T00:00:00Z"},
      {-std::numeric_limits<double>::denorm_min(), "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, expected] : cases) {
    EXPECT_EQ(isoFormatter(seconds), expected) << "seconds " << seconds;
  }
}

}  // namespace
