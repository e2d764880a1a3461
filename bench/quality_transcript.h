#pragma once

#include <string>
#include <string_view>

#include "random.h"

// The raw transcript of a dictation as the recogniser gave it before the app
// cleaned it up: lower case, no punctuation, an "um" or "uh" here and there,
// a word said twice, and the odd word misheard as one that sounds alike.
namespace parlino {

struct TranscriptOptions {
  bool mishear = true;  // false for the planted dictations: their words stay as written
};

std::string rawTranscript(std::string_view text, Random& random, TranscriptOptions options = {});

}  // namespace parlino
