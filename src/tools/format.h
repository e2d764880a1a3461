#pragma once

#include <string>
#include <vector>

#include "library/records.h"

namespace parlino {

// Prints a creation time as YYYY-MM-DDTHH:MM:SSZ in UTC. The fraction of a
// second is dropped toward the past; NaN prints as the epoch, and anything
// outside years 1 to 9999 (infinities too) as the nearer end of that range.
struct IsoFormatter {
  std::string operator()(double secondsSince1970) const;
};

// The one date formatter of the process.
inline constexpr IsoFormatter isoFormatter{};

// Renders dictations as the text the assistant reads: per record a header line
// "[time · app · id ID]" and the text, records separated by an empty line.
std::string format(const std::vector<Dictation>& dictations);

// One record as format renders it: the header line and the text.
std::string formatRecord(const Dictation& dictation);

// The records format joins between them.
inline constexpr const char* kRecordSeparator = "\n\n";

}  // namespace parlino
