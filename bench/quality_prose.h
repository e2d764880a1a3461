#pragma once

#include <string>
#include <vector>

#include "random.h"

// Real English prose for the generated library: the quotations, jokes and
// sayings that Debian's "fortunes" package installs, cut into sentences.
namespace parlino {

// Where Debian puts them.
inline constexpr const char* kFortunesDirectory = "/usr/share/games/fortunes";

class Prose {
 public:
  // Reads the fortune files of the package from `directory`. Throws
  // std::runtime_error naming the package when they are not there.
  explicit Prose(const std::string& directory);

  // A few sentences in a row from one passage, now and then followed by a
  // sentence or two of another: what a person might dictate as a thought.
  std::string passage(Random& random) const;

  size_t passages() const { return passages_.size(); }

 private:
  std::vector<std::vector<std::string>> passages_;  // each a list of sentences
};

}  // namespace parlino
