// Builds a library.sqlite with the desktop app's schema and N made-up but
// realistic dictations, for the benchmarks:
//
//   generate_library OUTPUT.sqlite COUNT [SEED]
//
// The same COUNT and SEED always give the same rows. Words follow a Zipf-like
// law (a few very common words, a long tail), so a search for a common word
// matches a fixed share of the dictations at any library size.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generator_main.h"
#include "random.h"
#include "vocabulary.h"

namespace {

using parlino::Random;

// Word of rank r (0 first) drawn with weight 1 / (r + 2.7): Zipf-Mandelbrot.
class Zipf {
 public:
  explicit Zipf(size_t size) : cumulative_(size) {
    double sum = 0;
    for (size_t r = 0; r < size; ++r) cumulative_[r] = sum += 1.0 / (static_cast<double>(r) + 2.7);
    for (double& c : cumulative_) c /= sum;
  }
  size_t draw(Random& random) const {
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), random.unit());
    return std::min(static_cast<size_t>(found - cumulative_.begin()), cumulative_.size() - 1);
  }

 private:
  std::vector<double> cumulative_;
};

struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

// The ASCII-only case changes a dictating user's text goes through.
std::string capitalized(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

struct Text {
  std::string final;
  std::string raw;  // what the recogniser heard: lower case, fillers, no punctuation
  int words = 0;
};

Text dictationText(Random& random, const Zipf& zipf, const std::vector<std::string>& words) {
  // Most dictations are short; a few run long.
  const int total = std::min(80, 5 + static_cast<int>(-std::log(1.0 - random.unit()) * 22.0));
  Text text;
  text.words = total;
  int inSentence = 0;
  int sentenceLength = random.between(4, 16);
  for (int i = 0; i < total; ++i) {
    const std::string& word = words[zipf.draw(random)];
    const bool first = inSentence == 0;
    if (!text.final.empty()) text.final += ' ';
    if (!text.raw.empty()) text.raw += ' ';
    if (random.chance(0.04)) text.raw += random.chance(0.5) ? "um " : "uh ";
    text.final += first ? capitalized(word) : word;
    text.raw += lowerAscii(word);
    if (++inSentence == sentenceLength || i + 1 == total) {
      text.final += random.chance(0.1) ? '?' : '.';
      inSentence = 0;
      sentenceLength = random.between(4, 16);
    } else if (random.chance(0.06)) {
      text.final += ',';
    }
  }
  return text;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void generate(const std::string& path, int64_t count, uint64_t seed) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");

  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    throw std::runtime_error("cannot create " + path);
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owned(db, &sqlite3_close);

  // The desktop app's own schema, as the tests use it; it leaves the file in
  // WAL mode. Journalling is off only while the rows go in.
  exec(db, readFile(PARLINO_SCHEMA_SQL));
  exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;");

  Random random(seed);
  const std::vector<std::string> words = benchVocabulary();
  const Zipf zipf(words.size());

  exec(db, "BEGIN");
  Statement insert;
  check(db,
        sqlite3_prepare_v2(db,
                           "INSERT INTO dictations (id, created_at, final_text, raw_text, "
                           "app_name, duration, status) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert.handle, nullptr),
        "prepare");

  // Ten years of dictations, in order of creation except for the occasional
  // note imported late with its old date.
  constexpr double kStart = 1451606400.0;  // 2016-01-01T00:00:00Z
  constexpr double kSpan = 10 * 365.25 * 86400.0;
  const double meanGap = kSpan / static_cast<double>(std::max<int64_t>(count, 1));
  double clock = kStart;
  // The apps people dictate into, most to least used, with the share of
  // named dictations each gets: a few take most, and the last is rare (one
  // dictation in a thousand), the case where a search by app must look far.
  struct App {
    const char* name;
    double share;
  };
  static constexpr std::array<App, 13> kApps = {{{"Slack", 0.255},
                                                 {"Mail", 0.18},
                                                 {"Notes", 0.14},
                                                 {"Messages", 0.10},
                                                 {"Safari", 0.08},
                                                 {"Notion", 0.07},
                                                 {"Xcode", 0.05},
                                                 {"Zoom", 0.04},
                                                 {"Terminal", 0.038},
                                                 {"Obsidian", 0.025},
                                                 {"Pages", 0.015},
                                                 {"Microsoft Word", 0.0059},
                                                 {"Keynote", 0.0011}}};
  const auto appFor = [](double unit) {
    for (const App& app : kApps) {
      if (unit < app.share) return app.name;
      unit -= app.share;
    }
    return kApps.back().name;
  };

  const auto began = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < count; ++i) {
    clock += -std::log(1.0 - random.unit()) * meanGap;
    const double createdAt =
        random.chance(0.01) ? kStart + random.unit() * (clock - kStart) : clock;
    const std::string id = uuid(random);
    const Text text = dictationText(random, zipf, words);

    sqlite3_stmt* s = insert.handle;
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(s, 2, std::round(createdAt * 1000.0) / 1000.0);
    const double shape = random.unit();
    if (shape < 0.002) {
      sqlite3_bind_null(s, 3);  // never cleaned up
    } else if (shape < 0.012) {
      sqlite3_bind_text(s, 3, "", 0, SQLITE_STATIC);  // cleaning gave nothing back
    } else {
      sqlite3_bind_text(s, 3, text.final.c_str(), -1, SQLITE_TRANSIENT);
    }
    const double rawShape = random.unit();
    if (rawShape < 0.10 && shape >= 0.012) {
      sqlite3_bind_null(s, 4);
    } else if (rawShape < 0.40) {
      sqlite3_bind_text(s, 4, text.raw.c_str(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(s, 4, text.final.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (random.chance(0.1)) {
      sqlite3_bind_null(s, 5);
    } else {
      sqlite3_bind_text(s, 5, appFor(random.unit()), -1, SQLITE_STATIC);
    }
    sqlite3_bind_double(s, 6, std::round(text.words * (0.3 + random.unit() * 0.3) * 10) / 10);
    const double state = random.unit();
    sqlite3_bind_text(s, 7,
                      state < 0.96    ? "done"
                      : state < 0.985 ? "failed"
                                      : "transcribing",
                      -1, SQLITE_STATIC);
    check(db, sqlite3_step(s), "insert");
    sqlite3_reset(s);

    if ((i + 1) % 100000 == 0) {
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began);
      std::fprintf(stderr, "  %lld dictations (%.0f s)\n", static_cast<long long>(i + 1),
                   seconds.count());
    }
  }

  Statement term;
  check(db,
        sqlite3_prepare_v2(db, "INSERT INTO dictionary_terms (term, replacement) VALUES (?, ?)", -1,
                           &term.handle, nullptr),
        "prepare");
  const std::vector<std::string> terms = benchDictionary();
  for (size_t i = 0; i < terms.size(); ++i) {
    sqlite3_bind_text(term.handle, 1, terms[i].c_str(), -1, SQLITE_TRANSIENT);
    const int kind = random.between(0, 9);
    if (kind < 5) {
      sqlite3_bind_null(term.handle, 2);
    } else if (kind == 5) {
      sqlite3_bind_text(term.handle, 2, "", 0, SQLITE_STATIC);
    } else {
      const std::string replacement = lowerAscii(terms[i]);
      sqlite3_bind_text(term.handle, 2, replacement.c_str(), -1, SQLITE_TRANSIENT);
    }
    check(db, sqlite3_step(term.handle), "insert term");
    sqlite3_reset(term.handle);
  }
  exec(db, "COMMIT");
  exec(db, "PRAGMA journal_mode = WAL");
}

}  // namespace

int main(int argc, char** argv) {
  return generatorMain(argc, argv, "generate_library", 20250131, generate);
}
