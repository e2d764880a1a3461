// Makes the server's synonym table from a WordNet database at build time:
//   make-synonym-table WORDNET_DIR OUTPUT
// WORDNET_DIR holds index.noun, data.noun and the others (Debian's
// wordnet-base puts them in /usr/share/wordnet). Only nouns and adjectives
// are read: a question's verbs and adverbs are its most general words
// ("pull", "ask", "back"), and their synonyms ("draw", "force") matched
// more rows that were not asked about than rows that were, on the quality
// benchmark's questions. The table is written beside
// OUTPUT first and renamed over it, so a build stopped halfway leaves no
// table cut short.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "synonym_table.h"

namespace {

bool readFile(const std::string& path, std::string& text, bool optional) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (!optional) std::cerr << "make-synonym-table: cannot read " << path << "\n";
    return optional;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-synonym-table WORDNET_DIR OUTPUT\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string output = argv[2];
  struct Part {
    const char* name;
    int number;  // in sense keys
  };
  const Part names[] = {{"noun", 1}, {"adj", 3}};
  std::string counts;
  if (!readFile(folder + "/cntlist.rev", counts, true)) return 1;
  std::vector<std::string> texts(3 * std::size(names));
  std::vector<parlino::wordnet::PartOfSpeech> parts;
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string name = names[i].name;
    if (!readFile(folder + "/index." + name, texts[3 * i], false) ||
        !readFile(folder + "/data." + name, texts[3 * i + 1], false) ||
        !readFile(folder + "/" + name + ".exc", texts[3 * i + 2], true)) {
      return 1;
    }
    parts.push_back({names[i].number, texts[3 * i], texts[3 * i + 1], texts[3 * i + 2]});
  }
  const std::string table = parlino::wordnet::synonymTable(parts, counts);
  const std::string partial = output + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << table;
    if (!file.flush()) {
      std::cerr << "make-synonym-table: cannot write " << partial << "\n";
      return 1;
    }
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::cerr << "make-synonym-table: cannot rename " << partial << " to " << output << "\n";
    return 1;
  }
  return 0;
}
