#pragma once

#include <cstdint>
#include <optional>

#include "library/records.h"
#include "library/search/found_row.h"
#include "library/sqlite/value_bytes.h"

namespace parlino {

// The dictation a search read, with its texts cut to `textBytes` bytes each
// as statements::bySeqListed cuts them, read through incremental I/O from the
// readers of final_text and raw_text; nothing where that statement must read
// them: a text stored as a number. The library must store its texts in UTF-8.
std::optional<Dictation> listedRow(FoundRow row, sqlite::ValueBytes& finalText,
                                   sqlite::ValueBytes& rawText, int64_t textBytes);

}  // namespace parlino
