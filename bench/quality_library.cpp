// Builds a library.sqlite for the quality benchmark: the desktop app's schema,
// COUNT dictations over three years, and among them the planted dictations of
// bench/quality_questions.json, which the benchmark's questions are about:
//
//   quality_library OUTPUT.sqlite COUNT [SEED]
//
// Overview: the dictations are written oldest first, so seq grows with time.
// Their times are a Poisson process over the three years before kEnd; a
// planted dictation goes in where its age puts it. The others are
//   - notes, messages and reminders from templates (about meetings, budgets,
//     projects, people, companies and errands, again and again),
//   - real English prose from Debian's "fortunes" package, and
//   - a note followed by some prose, as a dictation that rambles on.
// None of them holds all the distinct words of a planted dictation (a text
// that does is drawn again), so each question has one right answer, while
// the planted dictations still sit under many newer ones on the same subjects.
// Each planted dictation also has a few related ones in the questions file
// (other notes on its subject), placed at random times, and the more often
// the larger the library (see relatedCopies); some have near-copies of a
// recurring reminder on their subject, the same text but for a date, a
// weekday or a time, kNearCopies times as often as a related note.
// About 2% are unfinished. Each finished one has a raw transcript that
// differs from its final text (lower case, fillers, no punctuation, the odd
// misheard word). The same COUNT and SEED give the same library, as long as
// the fortunes package and the questions file stay the same.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator_main.h"
#include "quality_notes.h"
#include "quality_prose.h"
#include "quality_set.h"
#include "quality_transcript.h"
#include "random.h"

using namespace parlino;

namespace {

constexpr double kEnd = 1764547200.0;  // 2025-12-01T00:00:00Z, the library's last day
constexpr double kDay = 86400.0;
constexpr double kSpan = 3 * 365 * kDay;

// Shares of the dictations that are not planted.
constexpr double kProseShare = 0.33;
constexpr double kRamblingShare = 0.12;  // a note and then prose; the rest are notes
constexpr double kFailedShare = 0.014;
constexpr double kTranscribingShare = 0.006;
// The size of library in which each related note of the questions file goes
// in once; see relatedCopies.
constexpr double kRelatedLibrary = 20000;
// The share of a related note's further copies that go on with another note,
// so that they are not all the same text.
constexpr double kRelatedNoteShare = 0.5;
// How many near-copies of a recurring reminder go in for each related note.
constexpr int64_t kNearCopies = 8;

// Where the dictations were made; the shares follow the order, the rest have
// no app.
constexpr const char* kApps[] = {"Notes", "Mail",   "Slack",  "Messages",       "Obsidian",
                                 "Pages", "Notion", "Safari", "Microsoft Word", "Terminal"};
constexpr double kAppShares[] = {0.22, 0.18, 0.18, 0.16, 0.05, 0.03, 0.03, 0.03, 0.03, 0.01};

struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle); }
};

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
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

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const char* appName(Random& random) {
  double draw = random.unit();
  for (size_t i = 0; i < std::size(kApps); ++i) {
    if ((draw -= kAppShares[i]) < 0) return kApps[i];
  }
  return nullptr;
}

int wordCount(const std::string& text) {
  int words = 1;
  for (const char c : text) words += c == ' ';
  return words;
}

struct Row {
  std::string id;
  double createdAt = 0;
  std::optional<std::string> finalText;
  std::optional<std::string> rawText;
  const char* app = nullptr;
  double duration = 0;
  const char* status = "done";
};

class Writer {
 public:
  explicit Writer(sqlite3* db) : db_(db) {
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO dictations (id, created_at, final_text, raw_text, "
                             "app_name, duration, status) VALUES (?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert_.handle, nullptr),
          "prepare");
  }

  void write(const Row& row) {
    sqlite3_stmt* s = insert_.handle;
    const auto text = [s](int column, const std::optional<std::string>& value) {
      if (value) {
        sqlite3_bind_text(s, column, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_null(s, column);
      }
    };
    sqlite3_bind_text(s, 1, row.id.c_str(), -1, SQLITE_STATIC);
    // Milliseconds, as the app stores them.
    sqlite3_bind_double(s, 2, std::round(row.createdAt * 1000.0) / 1000.0);
    text(3, row.finalText);
    text(4, row.rawText);
    if (row.app) {
      sqlite3_bind_text(s, 5, row.app, -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(s, 5);
    }
    sqlite3_bind_double(s, 6, row.duration);
    sqlite3_bind_text(s, 7, row.status, -1, SQLITE_STATIC);
    check(db_, sqlite3_step(s), "insert");
    sqlite3_reset(s);
  }

 private:
  sqlite3* db_;
  Statement insert_;
};

class Background {
 public:
  Background(const Prose& prose, DistinctWords& distinct) : prose_(prose), distinct_(distinct) {}

  // A note that can follow `text` without the two holding the distinct
  // words of a planted dictation.
  std::string noteAfter(const std::string& text, Random& random) {
    while (true) {
      std::string added = text + ' ' + note(random);
      if (distinct_.heldBy(added).empty()) return added;
      ++redrawn_;
    }
  }

  // A text holding the distinct words of no planted dictation.
  std::string text(Random& random) {
    while (true) {
      const double shape = random.unit();
      std::string text = shape < kProseShare ? prose_.passage(random) : note(random);
      if (shape >= kProseShare && shape < kProseShare + kRamblingShare) {
        text += ' ';
        text += prose_.passage(random);
      }
      if (distinct_.heldBy(text).empty()) return text;
      ++redrawn_;
    }
  }

  long redrawn() const { return redrawn_; }

 private:
  const Prose& prose_;
  DistinctWords& distinct_;
  long redrawn_ = 0;
};

Row backgroundRow(Random& random, Background& background, double createdAt) {
  Row row;
  row.id = uuid(random);
  row.createdAt = createdAt;
  const std::string text = background.text(random);
  row.app = appName(random);
  row.duration = std::round(wordCount(text) * (0.3 + random.unit() * 0.3) * 10) / 10;
  const double state = random.unit();
  if (state < kTranscribingShare) {
    row.status = "transcribing";  // nothing recognised yet
  } else if (state < kTranscribingShare + kFailedShare) {
    row.status = "failed";  // recognised, but the clean-up never came back
    if (random.chance(0.5)) row.rawText = rawTranscript(text, random);
  } else {
    row.rawText = rawTranscript(text, random);
    row.finalText = text;
  }
  return row;
}

Row plantedRow(const PlantedDictation& planted, size_t index, Random& random) {
  Row row;
  row.id = planted.id;
  // In the working day, at a time of its own.
  row.createdAt = kEnd - planted.ageDays * kDay - 3600.0 * static_cast<double>(4 + index % 10) -
                  60.0 * static_cast<double>(index * 7 % 60);
  row.finalText = planted.text;
  row.rawText = rawTranscript(planted.text, random, {.mishear = false});
  row.app = planted.app.c_str();
  row.duration = std::round(wordCount(planted.text) * 0.45 * 10) / 10;
  return row;
}

// A near-copy's template with its {date}, {day} and {time} filled in.
std::string filledCopy(std::string text, Random& random) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  static const char* const kDays[] = {"Monday",   "Tuesday", "Wednesday", "Thursday", "Friday",
                                      "Saturday", "Sunday",  "today",     "tomorrow"};
  const auto replace = [&](std::string_view field, const std::string& value) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at)) {
      text.replace(at, field.size(), value);
      at += value.size();
    }
  };
  replace("{date}", std::to_string(random.between(1, 28)) + " " + random.pick(kMonths));
  replace("{day}", random.pick(kDays));
  replace("{time}", std::to_string(random.between(7, 18)) + (random.chance(0.5) ? ":00" : ":30"));
  return text;
}

Row relatedRow(std::string text, double createdAt, Random& random) {
  Row row;
  row.id = uuid(random);
  row.createdAt = createdAt;
  row.rawText = rawTranscript(text, random);
  row.app = appName(random);
  row.duration = std::round(wordCount(text) * 0.45 * 10) / 10;
  row.finalText = std::move(text);
  return row;
}

// How many times each related note goes in: once per kRelatedLibrary
// dictations, and at least once. A subject keeps its share of a larger
// library, as it would for a person who dictates more; otherwise the words
// of a planted dictation would grow rarer with size, and easier to find.
int64_t relatedCopies(int64_t count) {
  return std::max<int64_t>(1, std::llround(static_cast<double>(count) / kRelatedLibrary));
}

void generate(const std::string& path, int64_t count, uint64_t seed) {
  const std::vector<PlantedDictation> planted = loadQualitySet(PARLINO_QUALITY_QUESTIONS);
  const Prose prose(kFortunesDirectory);
  checkNoteTemplates();
  const int64_t copies = relatedCopies(count);
  int64_t plantedCount = 0;
  for (const auto& dictation : planted) {
    plantedCount += 1 + copies * static_cast<int64_t>(dictation.related.size() +
                                                      kNearCopies * dictation.copies.size());
  }
  if (count < plantedCount) {
    throw std::runtime_error("COUNT must be at least the " + std::to_string(plantedCount) +
                             " planted dictations and their related ones");
  }
  DistinctWords distinct(planted);
  Background background(prose, distinct);

  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  sqlite3* opened = nullptr;
  if (sqlite3_open(path.c_str(), &opened) != SQLITE_OK) {
    sqlite3_close(opened);
    throw std::runtime_error("cannot create " + path);
  }
  const std::unique_ptr<sqlite3, DatabaseCloser> db(opened);

  // The desktop app's own schema, as the tests use it; it leaves the file in
  // WAL mode. Journalling is off only while the rows go in.
  exec(db.get(), readFile(PARLINO_SCHEMA_SQL));
  exec(db.get(),
       "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;");
  exec(db.get(), "BEGIN");
  Writer writer(db.get());

  Random random(seed);
  // The planted dictations and their related ones, in the order of their
  // times, to go in among the others.
  std::vector<Row> plantedRows;
  for (size_t i = 0; i < planted.size(); ++i) {
    plantedRows.push_back(plantedRow(planted[i], i, random));
    for (const auto& text : planted[i].related) {
      for (int64_t copy = 0; copy < copies; ++copy) {
        std::string written = copy > 0 && random.chance(kRelatedNoteShare)
                                  ? background.noteAfter(text, random)
                                  : text;
        plantedRows.push_back(
            relatedRow(std::move(written), kEnd - kSpan + random.unit() * kSpan, random));
      }
    }
    for (const auto& text : planted[i].copies) {
      for (int64_t copy = 0; copy < copies * kNearCopies; ++copy) {
        plantedRows.push_back(
            relatedRow(filledCopy(text, random), kEnd - kSpan + random.unit() * kSpan, random));
      }
    }
  }
  std::sort(plantedRows.begin(), plantedRows.end(),
            [](const Row& a, const Row& b) { return a.createdAt < b.createdAt; });

  const int64_t others = count - static_cast<int64_t>(plantedRows.size());
  const double meanGap = kSpan / static_cast<double>(std::max<int64_t>(others, 1));
  double clock = kEnd - kSpan;
  size_t nextPlanted = 0;
  const auto began = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < others; ++i) {
    clock += -std::log(1.0 - random.unit()) * meanGap;
    while (nextPlanted < plantedRows.size() && plantedRows[nextPlanted].createdAt <= clock) {
      writer.write(plantedRows[nextPlanted++]);
    }
    writer.write(backgroundRow(random, background, clock));
    if ((i + 1) % 100000 == 0) {
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began);
      std::fprintf(stderr, "  %lld dictations (%.0f s)\n", static_cast<long long>(i + 1),
                   seconds.count());
    }
  }
  while (nextPlanted < plantedRows.size()) writer.write(plantedRows[nextPlanted++]);

  Statement term;
  check(
      db.get(),
      sqlite3_prepare_v2(db.get(), "INSERT INTO dictionary_terms (term, replacement) VALUES (?, ?)",
                         -1, &term.handle, nullptr),
      "prepare");
  for (const char* word : {"Globex", "Initech", "Kastanienallee", "Okafor", "Postgres", "SSO"}) {
    sqlite3_bind_text(term.handle, 1, word, -1, SQLITE_STATIC);
    sqlite3_bind_null(term.handle, 2);
    check(db.get(), sqlite3_step(term.handle), "insert term");
    sqlite3_reset(term.handle);
  }
  exec(db.get(), "COMMIT");
  exec(db.get(), "PRAGMA journal_mode = WAL");
  std::fprintf(stderr,
               "  %zu planted with %zu related, %zu passages of prose, %ld texts drawn again\n",
               planted.size(), static_cast<size_t>(plantedCount) - planted.size(), prose.passages(),
               background.redrawn());
}

}  // namespace

int main(int argc, char** argv) {
  return generatorMain(argc, argv, "quality_library", 20251201, generate);
}
