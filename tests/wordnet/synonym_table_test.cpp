// The synonym table made from a WordNet database in miniature: index lines
// naming synsets by their byte offsets in the data text, as WordNet's own
// files do, written here so that each rule shows in a few lines.

#include "synonym_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace parlino::wordnet;

namespace {

// A data file, its lines written with the offsets they land at.
class Data {
 public:
  // Adds a synset of `words` (each with lex_id 0) and returns its offset.
  std::string add(const std::vector<std::string>& words) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "%08zu", text_.size());
    char count[8];
    std::snprintf(count, sizeof count, "%02zx", words.size());
    std::string line = std::string(offset) + " 06 n " + count;
    for (const std::string& word : words) line += " " + word + " 0";
    line += " 000 | a gloss\n";
    text_ += line;
    return offset;
  }
  const std::string& text() const { return text_; }

 private:
  // WordNet's data files open with a license header of lines starting with
  // blanks; no synset lies there.
  std::string text_ = "  1 This software and database is being provided\n";
};

// An index line: `tagged` of the senses were seen in the tagged corpus.
std::string indexLine(const std::string& lemma, const std::vector<std::string>& offsets,
                      int tagged) {
  std::string line = lemma + " n " + std::to_string(offsets.size()) + " 2 @ ~ " +
                     std::to_string(offsets.size()) + " " + std::to_string(tagged);
  for (const std::string& offset : offsets) line += " " + offset;
  return line + "  \n";
}

TEST(SynonymTable, KeepsSingleLowerCaseWordsOfTheSensesSeen) {
  Data nouns;
  const std::string photo = nouns.add({"photograph", "photo", "exposure", "pic", "Polaroid"});
  const std::string image = nouns.add({"picture", "image", "icon", "ikon"});
  const std::string film = nouns.add({"movie", "film", "picture", "moving_picture", "pic"});
  const std::string lisbon = nouns.add({"Lisbon", "capital_of_Portugal"});
  const std::string rare = nouns.add({"aardwolf", "earthwolf"});
  Data adjectives;
  const std::string large = adjectives.add({"large", "big"});
  const std::string galore = adjectives.add({"galore(ip)", "abounding", "ok"});
  const std::string pictorial = adjectives.add({"pictorial", "picture"});

  const std::string nounIndex = "  1 license header line\n" + indexLine("aardwolf", {rare}, 0) +
                                indexLine("big_cheese", {photo}, 1) +
                                indexLine("lisbon", {lisbon}, 1) + indexLine("photo", {photo}, 1) +
                                indexLine("picture", {image, film, photo}, 3);
  const std::string adjectiveIndex = indexLine("big", {large}, 1) +
                                     indexLine("galore", {galore}, 1) +
                                     indexLine("picture", {pictorial}, 1);
  const PartOfSpeech parts[] = {
      {1, nounIndex, nouns.text(), "mice mouse\n"},
      {3, adjectiveIndex, adjectives.text(), "bigger big\nbiggest big\n"}};

  // picture: without counts, the first three senses rank by rank, a noun's
  // and an adjective's in one line, six synonyms at most; photo: no names.
  // galore: the adjective marker goes, the two-letter "ok" too. No line
  // for a lemma never seen (aardwolf) or a phrase (big_cheese); one whose
  // synonyms are all names or phrases (lisbon) is a word without synonyms,
  // a line of the word alone; an irregular form stands for its base, which
  // comes first, and one whose base has no line (mice) has none either.
  EXPECT_EQ(synonymTable(parts, ""),
            "big\tlarge\n"
            "bigger\tbig large\n"
            "biggest\tbig large\n"
            "galore\tabounding\n"
            "lisbon\n"
            "photo\tphotograph exposure pic\n"
            "picture\timage icon ikon pictorial movie film\n");
}

// An adjective's comparative and superlative by the regular endings read as
// it: "-r" after an "e", "-ier" for a "y" after a consonant, "-er" else;
// not where the form is a word of its own, the adjective's forms are
// irregular, English grades it with "more" ("wooden"), or the word's most
// seen sense is not an adjective's.
TEST(SynonymTable, AnAdjectivesRegularFormsReadAsIt) {
  Data nouns;
  const std::string lighterNoun = nouns.add({"lighter", "igniter"});
  const std::string plantNoun = nouns.add({"plant", "works"});
  Data adjectives;
  const std::string large = adjectives.add({"large", "big"});
  const std::string happy = adjectives.add({"happy", "glad"});
  const std::string cheap = adjectives.add({"cheap", "inexpensive"});
  const std::string light = adjectives.add({"light", "weightless"});
  const std::string plant = adjectives.add({"plant", "botanical"});
  const std::string wooden = adjectives.add({"wooden", "woody"});
  const std::string nounIndex =
      indexLine("lighter", {lighterNoun}, 1) + indexLine("plant", {plantNoun}, 1);
  const std::string adjectiveIndex =
      indexLine("big", {large}, 1) + indexLine("cheap", {cheap}, 1) +
      indexLine("happy", {happy}, 1) + indexLine("large", {large}, 1) +
      indexLine("light", {light}, 1) + indexLine("plant", {plant}, 1) +
      indexLine("wooden", {wooden}, 1);
  const PartOfSpeech parts[] = {{1, nounIndex, nouns.text(), ""},
                                {3, adjectiveIndex, adjectives.text(), "bigger big\n"}};
  EXPECT_EQ(synonymTable(parts, ""),
            "big\tlarge\n"
            "bigger\tbig large\n"
            "cheap\tinexpensive\n"
            "cheaper\tcheap inexpensive\n"
            "cheapest\tcheap inexpensive\n"
            "happier\thappy glad\n"
            "happiest\thappy glad\n"
            "happy\tglad\n"
            "large\tbig\n"
            "larger\tlarge big\n"
            "largest\tlarge big\n"
            "light\tweightless\n"
            "lighter\tigniter\n"
            "lightest\tlight weightless\n"
            "plant\tworks botanical\n"
            "wooden\twoody\n");
}

TEST(SynonymTable, OrdersSensesByHowOftenTheyWereSeen) {
  Data nouns;
  const std::string first = nouns.add({"note", "annotation"});
  const std::string second = nouns.add({"note", "banknote", "bill"});
  const std::string third = nouns.add({"note", "tone"});
  const std::string index = indexLine("note", {first, second, third}, 3);
  const PartOfSpeech parts[] = {{1, index, nouns.text(), ""}};
  struct Case {
    const char* what;
    const char* counts;
    TableLimits limits;
    const char* table;
  };
  const Case cases[] = {
      {"most seen first",
       "note%1:10:00:: 1 3\nnote%1:21:00:: 2 20\nnote%1:10:03:: 3 10\n",
       {},
       "note\tbanknote bill tone annotation\n"},
      // Seen less than an eighth as often as the most seen: left out.
      {"a rare sense left out",
       "note%1:10:00:: 1 2\nnote%1:21:00:: 2 20\nnote%1:10:03:: 3 10\n",
       {},
       "note\tbanknote bill tone\n"},
      {"at most so many senses",
       "note%1:10:00:: 1 30\nnote%1:21:00:: 2 20\nnote%1:10:03:: 3 10\n",
       {.senses = 1},
       "note\tannotation\n"},
      {"at most so many synonyms",
       "note%1:10:00:: 1 3\nnote%1:21:00:: 2 20\nnote%1:10:03:: 3 10\n",
       {.synonyms = 2},
       "note\tbanknote bill\n"},
      // A count of another part of speech, or of a lemma not kept, changes nothing.
      {"other counts",
       "note%2:32:00:: 1 90\nnotice%1:10:00:: 1 5\n",
       {},
       "note\tannotation banknote bill tone\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(synonymTable(parts, c.counts, c.limits), c.table) << c.what;
}

TEST(SynonymTable, SkipsWhatItCannotRead) {
  Data nouns;
  const std::string car = nouns.add({"car", "auto"});
  // An offset where no synset starts, a line cut short, counts not
  // numbers: none of them stops the table.
  const std::string index = indexLine("car", {car, "00000003"}, 2) + "cut n 3\n" +
                            indexLine("auto", {"9999999"}, 1) + "\n";
  const PartOfSpeech parts[] = {{1, index, nouns.text(), "cars\n"}};
  EXPECT_EQ(synonymTable(parts, "car%1:06:00:: x 71\ncar%1:06 1\n"), "car\tauto\n");
}

}  // namespace
