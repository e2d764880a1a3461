// End-to-end benchmark: runs the release parlino-mcp against one library and
// sets every figure beside a floor measured in the same run:
//
//   e2e_benchmark DATA_DIR [--quick] [--only opening|worst]
//
// - cold start (spawn to the initialize answer) against a program that only
//   answers a line with a canned line, without and with the server's shared
//   libraries;
// - ping and tools/list round trips (median, p99) and pipelined throughput
//   against that program;
// - each tool call against its floor: the same statements run in this process
//   through SQLite's C API on a connection opened as the server opens its own,
//   plus 1.5 ping round trips for the pipe and the message;
// - the server's peak RSS after it has run every tool;
// - the statements the library replaced, run beside their replacements.
//
// `--only opening` measures only what opening the library costs each call;
// `--only worst` only the costliest requests, one against a fresh server each.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// After a libc header, which defines __GLIBC__ where it applies.
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/library.h"
#include "library/library_handle.h"
#include "library/search/fts_query.h"
#include "library/sqlite/uri.h"
#include "library/statements.h"
#include "support/original_statements.h"
#include "support/spawn.h"
#include "tools/handlers.h"

using namespace parlino;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Both figures are in milliseconds, and both stay 0 when there were no samples.
struct Stats {
  double median = 0;
  double p99 = 0;
};

// Takes its samples by value because it sorts them. A quantile is the sample at index q * n,
// rounded down and held to the last one, with no averaging between neighbours: of 60 samples the
// median is the one at index 30, and the p99 is at index 59 (59.4 rounded down), which is the
// slowest.
Stats statsOf(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))];
  };
  return {at(0.5), at(0.99)};
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  Child(const std::string& program, const std::string& dataDirectory) {
    SpawnOptions options;
    options.command = {program};
    options.environment["PARLINO_DATA_DIR"] = dataDirectory;
    options.captureErrors = false;
    const SpawnedProcess child = spawnProcess(options);
    pid_ = child.pid;
    toChild_ = child.in;
    fromChild_ = child.out;
  }
  // The object owns a process and two descriptors; a copy would close and reap them a second time.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Covers the way out through an exception. After an explicit finish() pid_ is -1 and nothing is
  // left to do here.
  ~Child() {
    if (pid_ > 0) finish();
  }

  // A pipe may take only part of the bytes, so this goes on until all are written, and it blocks
  // while the pipe is full. It touches only toChild_, while the readers touch fromChild_, buffer_
  // and start_, so one thread may write while another reads; pipelined() and worstCases() depend
  // on that.
  void write(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(toChild_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to child failed");
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Returns one line without its newline. What arrived after that newline stays in buffer_ from
  // start_ on and is served by the next call before the pipe is read again.
  std::string readLine() {
    while (true) {
      if (const auto end = buffer_.find('\n', start_); end != std::string::npos) {
        std::string line = buffer_.substr(start_, end - start_);
        start_ = end + 1;
        // Once everything buffered has been handed out the buffer starts over, so thousands of
        // round trips on one child do not pile up old answers.
        if (start_ == buffer_.size()) buffer_.clear(), start_ = 0;
        return line;
      }
      char chunk[1 << 16];
      const ssize_t n = read(fromChild_, chunk, sizeof chunk);
      // Zero means the child closed its end or died, a negative number a failed read; both end the
      // measurement, since the awaited answer cannot come.
      if (n <= 0) throw std::runtime_error("child closed its output");
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Counts answer lines without keeping them.
  void skipLines(size_t count) {
    // Newlines that an earlier readLine() already took from the pipe count first; otherwise the
    // loop below would wait for lines that have already arrived.
    size_t seen = 0;
    for (size_t i = start_; i < buffer_.size(); ++i) seen += buffer_[i] == '\n';
    // The whole buffer goes, and so does anything read past the last counted newline. Call this
    // only when exactly `count` answers are outstanding, or part of a later answer is lost.
    buffer_.clear();
    start_ = 0;
    char chunk[1 << 16];
    while (seen < count) {
      const ssize_t n = read(fromChild_, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("child closed its output");
      seen += static_cast<size_t>(std::count(chunk, chunk + n, '\n'));
    }
  }

  pid_t pid() const { return pid_; }

  // The high-water mark of resident memory, read while the process lives.
  long peakRssKb() const {
    // The figure comes from Linux's /proc, in kB. Without that file or its VmHWM line, as after
    // finish(), the result is -1.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // Six characters in, just past "VmHWM:", strtol skips the blanks and stops at the unit.
      if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
  }

  // Closes the child's input and waits for it; returns ru_maxrss in KiB.
  long finish() {
    // End of input is the signal for the child to exit, and the wait below lasts until it does.
    // Its output is closed as well, so a child still writing cannot stay blocked on a full pipe
    // that nobody reads.
    close(toChild_);
    close(fromChild_);
    int status = 0;
    rusage usage{};
    // wait4 reports the resource use of this one child, where getrusage(RUSAGE_CHILDREN) would mix
    // in the children reaped before it.
    wait4(pid_, &status, 0, &usage);
    // Marks the child as reaped, so that the destructor does not close the descriptors or wait
    // again.
    pid_ = -1;
#ifdef __APPLE__
    return usage.ru_maxrss / 1024;  // Darwin counts it in bytes
#else
    return usage.ru_maxrss;
#endif
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
  size_t start_ = 0;
};

// Every child started here gets this line first, and its answer is read before any other request
// is sent. A message is one line, so the newline at the end belongs to it.
const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                          "\n";
const std::string kToolsList = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                               "\n";

// dump() without an indent writes a single line and escapes newlines inside strings, so the one
// added at the end is the only one, whatever the arguments hold. The id can be the same for each
// call because answers are taken in order and not matched by id.
std::string toolCall(const std::string& name, const json& arguments) {
  return json{{"jsonrpc", "2.0"},
              {"id", 3},
              {"method", "tools/call"},
              {"params", {{"name", name}, {"arguments", arguments}}}}
             .dump() +
         "\n";
}

// The order of the fields is part of the interface: main() fills them by position for --quick, so
// a field added or moved here must be added or moved there too.
struct Options {
  int coldStarts = 60;
  // Timed round trips for each kind of message. openingCosts() takes a tenth of this, though at
  // least 20: 300 with the default.
  int roundTrips = 3000;
  // Pings in one burst; tools/list bursts are a quarter as long, 7,500 messages by default.
  int pipelined = 30000;
  // How long one call is sampled. At least five samples are taken even when that lasts longer,
  // unless toolMaxIterations is lower.
  double toolSeconds = 0.6;
  // The most samples of one call, however fast it is. A hundredth of it, and at least 1, sets the
  // rounds of the page walks in run().
  int toolMaxIterations = 400;
  int replacedIterations = 3;
  int pacedCalls = 10;
};

// Spawn to initialize answer for each program, taken in turns so that all
// see the same state of the machine.
std::vector<Stats> coldStarts(const std::vector<std::string>& programs,
                              const std::string& dataDirectory, int times) {
  std::vector<std::vector<double>> samples(programs.size());
  for (int i = 0; i < times; ++i) {
    for (size_t p = 0; p < programs.size(); ++p) {
      // The clock starts before the constructor, so spawning, loading and linking are all counted.
      // The sample is taken before finish(), which leaves the shutdown out.
      const auto start = Clock::now();
      Child child(programs[p], dataDirectory);
      child.write(kInitialize);
      child.readLine();
      samples[p].push_back(millisecondsSince(start));
      child.finish();
    }
  }
  std::vector<Stats> out;
  for (auto& s : samples) out.push_back(statsOf(std::move(s)));
  return out;
}

Stats roundTrips(Child& child, const std::string& line, int times) {
  // Untimed rounds come first so that one-off costs of the first calls stay out of the samples: a
  // tenth of `times` plus one, at most 100. For 3,000 that is 100, for 50 it is 6.
  for (int i = 0; i < std::min(times / 10 + 1, 100); ++i) child.write(line), child.readLine();
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    child.write(line);
    child.readLine();
    samples.push_back(millisecondsSince(start));
  }
  return statsOf(samples);
}

// Messages per second when the client writes without waiting for answers.
double pipelined(Child& child, const std::string& line, int count) {
  // The whole burst is built before the clock starts, so only the pipe and the child are timed.
  std::string all;
  all.reserve(line.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all += line;
  const auto start = Clock::now();
  // Writing needs a thread of its own. If this thread wrote everything before reading, the child
  // would fill its output pipe with answers and stop reading, the input pipe would fill up in
  // turn, and both sides would wait for ever.
  std::thread writer([&] { child.write(all); });
  child.skipLines(static_cast<size_t>(count));
  writer.join();
  // Counted until the last answer has been read: 30,000 messages in 500 ms make 60,000 a second.
  return count / (millisecondsSince(start) / 1000.0);
}

// The floor of a tool call: its statements, prepared, bound, stepped through
// every column and finalized, on a connection opened like the server's.
class SqlFloor {
 public:
  explicit SqlFloor(const std::string& path) {
    const std::string uri = uriFor(path, "mode=ro");
    if (sqlite3_open_v2(uri.c_str(), &db_,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
    // If another connection holds a lock, SQLite retries for up to 2 seconds before it reports the
    // database as busy.
    sqlite3_busy_timeout(db_, 2000);
  }
  // sqlite3_close refuses to close a connection that still has statements, so run() and count()
  // each finalize theirs before they return.
  ~SqlFloor() { sqlite3_close(db_); }
  SqlFloor(const SqlFloor&) = delete;
  SqlFloor& operator=(const SqlFloor&) = delete;

  using Value = std::variant<int64_t, double, std::string>;

  // Runs the statement and returns how many rows it gave, stopping after
  // `most`. A NaN binds NULL.
  int run(const char* sql, const std::vector<Value>& values, int most = INT32_MAX) {
    // The statement is prepared afresh on each call and not cached, so parsing and planning are
    // part of the floor.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLite counts parameters from 1. Values are bound purely by position, so their order must
      // be the one in which the parameters first appear in the SQL.
      const int position = static_cast<int>(i) + 1;
      if (const auto* integer = std::get_if<int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, position, *integer);
      } else if (const auto* real = std::get_if<double>(&values[i])) {
        if (std::isnan(*real)) {
          sqlite3_bind_null(statement, position);
        } else {
          sqlite3_bind_double(statement, position, *real);
        }
      } else {
        const auto& text = std::get<std::string>(values[i]);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the call returns.
        sqlite3_bind_text(statement, position, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      }
    }
    int rows = 0;
    // The limit is tested before the step, so with `most` at 10 the statement is never asked for
    // an eleventh row and the work of finding it is not counted.
    while (rows < most && sqlite3_step(statement) == SQLITE_ROW) {
      // SQLite fetches a column's value only when it is asked for. Without these reads the floor
      // would leave out the loading of long texts, which a caller that uses the rows has to pay
      // for. Asking for the text first makes the byte count that of the UTF-8 form.
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        sqlite3_column_text(statement, c);
        sqlite3_column_bytes(statement, c);
      }
      ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // For single figures such as totals and shares: the first column of the first row, or 0 when
  // there is no row. It is called outside the timed stretches.
  int64_t count(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    const int64_t n =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return n;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Uses the system clock, not the steady one used for timing, because the result is compared with
// the created_at times of the dictations.
double secondsSince1970Now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Changes only the letters a to z, whatever the locale; the bytes of multi-byte UTF-8 characters
// lie outside that range and pass through untouched.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The ids of the records in a listing, read from their header lines.
std::vector<std::string> idsIn(const std::string& text) {
  // Seven bytes long, as the middle dot takes two in UTF-8. With the marker at byte 20 and the
  // closing bracket at 63, the id is the 36 bytes from 27 on.
  static const std::string kMarker = " \u00B7 id ";
  std::vector<std::string> ids;
  size_t at = 0;
  while ((at = text.find(kMarker, at)) != std::string::npos) {
    const size_t end = text.find("]\n", at);
    // A header without its closing bracket and newline ends the scan, and the ids found so far are
    // returned.
    if (end == std::string::npos) break;
    ids.push_back(text.substr(at + kMarker.size(), end - at - kMarker.size()));
    at = end;
  }
  return ids;
}

// One row of the tool table: a call to the server and the work it is held against. The label is
// more than a caption, as run() picks out the figures for its 1M targets by how labels begin.
struct ToolCase {
  std::string label;
  std::string name;
  json arguments;
  // Runs the same statements in this process. What it captures is prepared beforehand, so that
  // building the values is not timed.
  std::function<void(SqlFloor&)> floor;
  // The searched words, from which run() counts the share of dictations that match; left empty,
  // the share column stays blank.
  std::string note;
};

std::vector<SqlFloor::Value> foldedValues(const std::string& id) {
  std::vector<SqlFloor::Value> values;
  for (const auto& bound : statements::foldedIdBounds(id)) values.emplace_back(bound);
  values.emplace_back(id);
  return values;
}

std::function<void(SqlFloor&)> searchFloor(const std::string& words) {
  // Translated once, outside the returned function, so the floor times the SQL alone. The 10 bound
  // beside it is the number of results that the table's calls are compared at.
  const std::string expression = ftsQuery(words);
  return [expression](SqlFloor& sql) { sql.run(statements::search, {expression, int64_t{10}}); };
}

std::function<void(SqlFloor&)> byIdFloor(const std::string& id) {
  // The id as the server upper-cases it (the bench's ids are ASCII).
  const std::string upper = upperAscii(id);
  const auto folded = foldedValues(id);
  return [upper, folded](SqlFloor& sql) {
    if (sql.run(statements::byId, {upper}) == 0) sql.run(statements::byIdFoldedRanges, folded);
  };
}

// No value means no window at all, which is different from 0: a window of 0 days begins now and
// takes the other branch.
std::function<void(SqlFloor&)> recentFloor(std::optional<int64_t> days) {
  return [days](SqlFloor& sql) {
    // The listing's parameters in the order they first stand in it:
    // :text_bytes, :from, :at_most, :since, :until.
    const char* recent = statements::filtered(statements::recent);
    if (!days) {
      // The two INT64 limits leave :from and :at_most open, and NAN reaches SQLite as NULL for
      // :since and :until. The trailing 10 is not bound: it stops the stepping after ten rows.
      sql.run(recent, {int64_t{40001}, INT64_MIN, INT64_MAX, NAN, NAN}, 10);
    } else {
      // The server reads the clock per call as well, and looks for where
      // the window begins.
      const double since = secondsSince1970Now() - static_cast<double>(*days) * 86400.0;
      // Run only for its cost, as its result is not used: the listing below keeps its lower limit
      // open and narrows by `since` alone. For 400 days `since` lies 34,560,000 seconds back.
      sql.run(statements::windowFrom, {since, int64_t{200}});
      sql.run(recent, {int64_t{40001}, INT64_MIN, INT64_MAX, since, NAN}, 10);
    }
  };
}

struct Timing {
  Stats server;
  Stats floor;
  Stats ping;  // the server's ping, taken between the calls
  int iterations = 0;
};

Timing timeTool(Child& child, SqlFloor& sql, const ToolCase& tool, const Options& options) {
  const std::string line = toolCall(tool.name, tool.arguments);
  // The first call is not timed. It gets one-off costs out of the way and shows that the tool
  // really works, since a quick error answer would otherwise pass for a fast tool.
  child.write(line);
  const json answer = json::parse(child.readLine());
  // The default of true means that a result without an isError field also counts as a failure.
  if (!answer.contains("result") || answer["result"].value("isError", true)) {
    throw std::runtime_error(tool.label + " failed: " + answer.dump());
  }
  // Alternate the call, its floor and a ping so that all three see the same
  // state of the machine (other processes come and go).
  std::vector<double> server;
  std::vector<double> floor;
  std::vector<double> ping;
  const auto began = Clock::now();
  // Goes on for at least five samples, then until either the time or the cap is used up. The time
  // covers all three parts of a turn, so a slow floor leaves fewer samples of the server too. With
  // --quick the cap is 5 as well, which makes it exactly five.
  while (static_cast<int>(server.size()) < options.toolMaxIterations &&
         (server.size() < 5 || millisecondsSince(began) < options.toolSeconds * 1000.0)) {
    auto start = Clock::now();
    child.write(line);
    child.readLine();
    server.push_back(millisecondsSince(start));
    start = Clock::now();
    tool.floor(sql);
    floor.push_back(millisecondsSince(start));
    start = Clock::now();
    child.write(kPing);
    child.readLine();
    ping.push_back(millisecondsSince(start));
  }
  return {statsOf(server), statsOf(floor), statsOf(ping), static_cast<int>(server.size())};
}

// A tool call's round trips alone, for calls whose plain statement would take
// seconds a time as a floor.
Stats timeCallAlone(Child& child, const std::string& line, const Options& options) {
  // Checked once and untimed, as in timeTool(); the answers in the loop below are read but not
  // parsed.
  child.write(line);
  const json answer = json::parse(child.readLine());
  if (!answer.contains("result") || answer["result"].value("isError", true)) {
    throw std::runtime_error("a search failed: " + answer.dump());
  }
  std::vector<double> server;
  const auto began = Clock::now();
  // The same limits as in timeTool(), but the whole time goes to the server's calls, with no floor
  // or ping between them.
  while (static_cast<int>(server.size()) < options.toolMaxIterations &&
         (server.size() < 5 || millisecondsSince(began) < options.toolSeconds * 1000.0)) {
    const auto start = Clock::now();
    child.write(line);
    child.readLine();
    server.push_back(millisecondsSince(start));
  }
  return statsOf(server);
}

std::string fmtMs(double ms) {
  char buffer[32];
  if (ms < 1) {
    std::snprintf(buffer, sizeof buffer, "%.1f µs", ms * 1000);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f ms", ms);
  }
  return buffer;
}

// A missed target is only printed; it neither stops the run nor changes the exit status.
const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

// A library of `count` finished dictations of `bytes` bytes each, indexed for
// search as the app indexes them, in a folder of its own under /tmp; its path.
// The eleventh newest ends with a word no other holds.
std::string libraryOfLongDictations(int count, size_t bytes) {
  // mkdtemp writes the name it chose over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/parlino-long-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string path = std::string(folder) + "/library.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot make " + path);
  // The full-text table keeps only its index and reads the texts from dictations by seq. The
  // insert trigger is what fills that index, so it has to exist before the first row goes in. The
  // closing BEGIN leaves a transaction open for all the inserts, which saves a commit for each
  // one.
  sqlite3_exec(db,
               "CREATE TABLE dictations (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE, "
               "created_at REAL, final_text TEXT, raw_text TEXT, app_name TEXT, duration REAL, "
               "status TEXT); CREATE INDEX dictations_created_at ON dictations(created_at); "
               "CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, "
               "content='dictations', content_rowid='seq', "
               "tokenize='unicode61 remove_diacritics 2'); "
               "CREATE TRIGGER dictations_ai AFTER INSERT ON dictations BEGIN "
               "INSERT INTO dictations_fts(rowid, final_text, raw_text) "
               "VALUES (new.seq, new.final_text, new.raw_text); END; "
               "CREATE TABLE dictionary_terms (term TEXT, replacement TEXT); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // ?3 stands twice, so the final and the raw text are the same and a row holds double the given
  // size: 60 dictations of 4 MB come to about 480 MB of text.
  sqlite3_prepare_v2(db,
                     "INSERT INTO dictations (id, created_at, final_text, raw_text, status) "
                     "VALUES (?1, ?2, ?3, ?3, 'done')",
                     -1, &insert, nullptr);
  std::string text;
  while (text.size() < bytes) text += "the long dictation goes on and on ";
  // The loop overshoots by up to one phrase; this cuts the text to the exact size, perhaps in the
  // middle of a word.
  text.resize(bytes);
  std::string rare = text;
  // The replacement is eight bytes for eight, so the size stays the same, and its leading space
  // keeps the word apart from whatever the cut left before it.
  rare.replace(rare.size() - 8, 8, " zebra. ");
  for (int i = 0; i < count; ++i) {
    const std::string id = "LONG-" + std::to_string(i);
    // With 60 dictations this is number 49. Numbers 50 to 59 are newer, so a search that goes from
    // the newest back passes ten long texts without the word before it meets this one.
    const std::string& body = i == count - 11 ? rare : text;
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    // One second apart and rising with seq, so the order by time and the order of insertion agree.
    sqlite3_bind_double(insert, 2, 1700000000.0 + i);
    // SQLITE_STATIC spares a copy of the body on each insert. That is allowed because `text` and
    // `rare` stay unchanged until the statement is finalized; the id above is gone after each turn
    // and must be copied.
    sqlite3_bind_text(insert, 3, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    // A statement has to be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // This is the folder, not the database file: callers pass it on as a data directory and delete
  // it as a whole.
  return folder;
}

// The costliest requests known, each against a fresh server: the time of the
// one call and the server's peak RSS after it.
void worstCases(const std::string& dataDirectory) {
  // Built once and shared by five of the cases. Each case gets a new server, but the file stays
  // the same.
  const std::string longFolder = libraryOfLongDictations(60, 4'000'000);
  struct Case {
    const char* label;
    // A reference to one of the two folder names, both of which outlive the table of cases.
    const std::string& folder;
    std::string line;
  };
  // Each number takes two bytes on the line but a whole JSON value once parsed, and there are more
  // than half a million of them. The loop stops 16 bytes short of 1 MiB, which leaves room for the
  // last zero, the brackets and the newline.
  std::string numbers = R"({"jsonrpc":"2.0","id":9,"method":"ping","params":{"pad":[)";
  while (numbers.size() < (1 << 20) - 16) numbers += "0,";
  numbers += "0]}}\n";
  // The id just under the cap leaves 200 bytes of a 1 MiB line for the JSON around it, which needs
  // fewer. The misspelt "dictatoin" has to stay as it is: no text in the long library holds that
  // word, and that is what the closest-match case asks for.
  const std::vector<Case> cases = {
      {"get_dictation, 4,097-byte id", dataDirectory,
       toolCall("get_dictation", {{"id", std::string(4097, 'a')}})},
      {"get_dictation, id just under the line cap", dataDirectory,
       toolCall("get_dictation", {{"id", std::string((1 << 20) - 200, 'a')}})},
      {"get_dictation, 10 MB id (over the cap)", dataDirectory,
       toolCall("get_dictation", {{"id", std::string(10'000'000, 'a')}})},
      {"recent_dictations 50, 4 MB dictations", longFolder,
       toolCall("recent_dictations", {{"limit", 50}})},
      {"recent_dictations 50 days 100000, 4 MB", longFolder,
       toolCall("recent_dictations", {{"limit", 50}, {"days", 100000}})},
      {"search_dictations 50, 4 MB dictations", longFolder,
       toolCall("search_dictations", {{"query", "long dictation"}, {"limit", 50}})},
      {"search, a word at one 4 MB dictation's end", longFolder,
       toolCall("search_dictations", {{"query", "dictation zebra"}, {"limit", 10}})},
      {"search, closest matches in 4 MB dictations", longFolder,
       toolCall("search_dictations", {{"query", "long dictatoin"}, {"limit", 10}})},
      {"1 MiB line of small numbers", dataDirectory, numbers},
      {"60 MB line (over the cap)", dataDirectory,
       R"({"jsonrpc":"2.0","id":9,"method":"ping","params":{"pad":")" +
           std::string(60'000'000, 'x') + "\"}}\n"},
  };
  std::printf("\n%-44s %10s %10s  %s\n", "worst cases, one call each", "time", "peak RSS",
              "targets");
  for (const Case& c : cases) {
    // A peak never goes down, so one server for all the cases would show the largest request so
    // far instead of this one.
    Child child(PARLINO_MCP_BINARY, c.folder);
    child.write(kInitialize), child.readLine();
    const auto start = Clock::now();
    // A line of many megabytes does not fit into the pipe. With the write on its own thread, this
    // one already waits for the answer, and the time ends when the answer comes even if the server
    // replies before all the bytes are written.
    std::thread writer([&] { child.write(c.line); });
    child.readLine();
    const double ms = millisecondsSince(start);
    writer.join();
    // Has to come before finish(), because the process's entry in /proc goes away once it is
    // reaped.
    const long peak = child.peakRssKb();
    child.finish();
    std::printf("%-44s %10s %7.1f MB  <= 250 ms %s, <= 32 MB %s\n", c.label, fmtMs(ms).c_str(),
                peak / 1024.0, verdict(ms <= 250), verdict(peak <= 32 * 1024));
  }
  std::filesystem::remove_all(longFolder);
}

// resources/list and completion/complete at the library's size, each round
// trip timed alone (the library opened and let go each time, as a person's
// client asks). Completions of a beginning of the newest id, from nothing
// typed (every id matches) to most of it (one does).
void resourceRequests(const std::string& dataDirectory, const Options& options) {
  std::string someId;
  {
    // Opened in this process only to learn a real id, and closed with the block, before the server
    // starts. An empty library leaves the id empty, and each completion of its beginnings below
    // then asks the same as nothing typed.
    Library library(dataDirectory + "/library.sqlite");
    const auto newest = library.recent(1, std::nullopt);
    if (!newest.empty()) someId = newest.front().id;
  }
  const auto line = [](const std::string& method, const json& params) {
    return json{{"jsonrpc", "2.0"}, {"id", 4}, {"method", method}, {"params", params}}.dump() +
           "\n";
  };
  const auto completion = [&](const std::string& typed) {
    return line("completion/complete",
                {{"ref", {{"type", "ref/resource"}, {"uri", "parlino://dictation/{id}"}}},
                 {"argument", {{"name", "id"}, {"value", typed}}}});
  };
  Child child(PARLINO_MCP_BINARY, dataDirectory);
  child.write(kInitialize), child.readLine();
  // The cursor to the third page, as a client paging through would hold it.
  std::string cursor;
  // The first turn sends no cursor and gets the one for page two; the second turn sends that and
  // gets the one for page three.
  for (int page = 0; page < 2; ++page) {
    child.write(line("resources/list", cursor.empty() ? json::object() : json{{"cursor", cursor}}));
    cursor = json::parse(child.readLine())["result"].value("nextCursor", "");
  }
  // The beginnings are cut from the newest id, some in the other case. For an id starting 3FA1F0DE
  // the requests would type "3", "3f", "3FA", "3FA1F" and "3FA1F0DE".
  const struct {
    std::string label;
    std::string line;
  } cases[] = {
      {"resources/list, first page", line("resources/list", json::object())},
      {"resources/list, third page", line("resources/list", {{"cursor", cursor}})},
      {"complete id, nothing typed", completion("")},
      {"complete id, 1 character", completion(someId.substr(0, 1))},
      {"complete id, 2 characters (other case)", completion(lowerAscii(someId.substr(0, 2)))},
      {"complete id, 3 characters", completion(someId.substr(0, 3))},
      {"complete id, 5 characters", completion(someId.substr(0, 5))},
      {"complete id, 8 characters", completion(upperAscii(someId.substr(0, 8)))},
      {"complete id, no match", completion("zzzz")},
  };
  std::printf("\n%-40s %10s %10s %9s  %s\n", "resources (round trip)", "median", "p99", "matches",
              "target at 1M: median <= 5 ms");
  for (const auto& c : cases) {
    // An untimed first request checks the answer and supplies the number of matches, so the timed
    // ones below need no parsing.
    child.write(c.line);
    const json answer = json::parse(child.readLine());
    if (!answer.contains("result")) throw std::runtime_error(c.label + ": " + answer.dump());
    std::string matches;
    // Listings have no completion in their result, and their column stays empty. A completion that
    // gives no total is shown as more than 100.
    if (const auto found = answer["result"].find("completion"); found != answer["result"].end()) {
      matches = found->contains("total") ? std::to_string(found->at("total").get<int64_t>())
                                         : std::string("> 100");
    }
    std::vector<double> samples;
    const auto began = Clock::now();
    while (static_cast<int>(samples.size()) < options.toolMaxIterations &&
           (samples.size() < 5 || millisecondsSince(began) < options.toolSeconds * 1000.0)) {
      const auto start = Clock::now();
      child.write(c.line);
      child.readLine();
      samples.push_back(millisecondsSince(start));
    }
    const Stats stats = statsOf(samples);
    std::printf("%-40s %10s %10s %9s  %s\n", c.label.c_str(), fmtMs(stats.median).c_str(),
                fmtMs(stats.p99).c_str(), matches.c_str(), verdict(stats.median <= 5));
  }
  child.finish();
}

// The library is let go as soon as no request waits: a call made on its
// own opens it again, calls written in one burst share the connection.
void openingCosts(const std::string& dataDirectory, const Options& options) {
  const std::string path = dataDirectory + "/library.sqlite";
  std::string someId;
  {
    Library library(path);
    const auto newest = library.recent(1, std::nullopt);
    if (!newest.empty()) someId = newest.front().id;
  }
  using Handler = std::string (*)(const json&, const ToolContext&);
  // A fixed zone keeps the handlers' output independent of the machine's own setting.
  const UserZone zone = userZone(std::string("UTC"));
  // Each entry names the same call twice, as a handler to run in this process and as a tool to ask
  // of the server, so both halves below measure the same work.
  const struct {
    const char* label;
    const char* tool;
    json arguments;
    Handler handler;
  } calls[] = {
      {"recent_dictations (limit 10)", "recent_dictations", {{"limit", 10}}, &recentDictations},
      {"get_dictation by id", "get_dictation", {{"id", someId}}, &getDictation},
      {"list_dictionary", "list_dictionary", json::object(), &listDictionary},
  };
  // 300 calls by default; --quick would give 5 and is raised to 20.
  const int times = std::max(20, options.roundTrips / 10);
  std::printf("\n%-40s %10s %10s %10s  %s\n", "opening cost per call (in process)", "kept open",
              "reopened", "opening", "target (medians)");
  for (const auto& call : calls) {
    // The opening alone, in this process: the same handler on a library kept
    // open against one opened for it and closed after it, as the server does
    // when no other request waits, through a handle of its own.
    LibraryHandle keptHandle(path);
    LibraryHandle reopenedHandle(path);
    // Opens the kept library before the timing starts. The loop does not close it, so the first
    // opening is not in the samples.
    call.handler(call.arguments, {keptHandle.open(), zone});
    std::vector<double> kept;
    std::vector<double> reopened;
    for (int i = 0; i < times; ++i) {
      auto start = Clock::now();
      call.handler(call.arguments, {keptHandle.open(), zone});
      kept.push_back(millisecondsSince(start));
      start = Clock::now();
      call.handler(call.arguments, {reopenedHandle.open(), zone});
      // Closing belongs to the cost and is timed with the call. It also leaves the handle closed,
      // so the next turn has to open the library again.
      reopenedHandle.close();
      reopened.push_back(millisecondsSince(start));
    }
    const double keptMedian = statsOf(kept).median;
    const double reopenedMedian = statsOf(reopened).median;
    // Both medians contain the handler's own work, so the difference leaves the opening and
    // closing: 190 µs against 40 µs gives 150 µs, within the target. For so small a figure, noise
    // can even turn it negative.
    const double cost = reopenedMedian - keptMedian;
    std::printf("%-40s %10s %10s %10s  <= 0.3 ms %s\n", call.label, fmtMs(keptMedian).c_str(),
                fmtMs(reopenedMedian).c_str(), fmtMs(cost).c_str(), verdict(cost <= 0.3));
  }

  // The same through the server, whose every call opens the library again
  // unless the next request is already waiting.
  for (const auto& call : calls) {
    const std::string line = toolCall(call.tool, call.arguments);
    Child alone(PARLINO_MCP_BINARY, dataDirectory);
    alone.write(kInitialize), alone.readLine();
    const Stats oneAtATime = roundTrips(alone, line, times);
    // Turns a rate into milliseconds a call: 5,000 a second is 0.2 ms. The burst has at least 100
    // calls, so the few at its edges weigh little.
    const double burstPerCall = 1000.0 / pipelined(alone, line, std::max(100, times));
    alone.finish();
    std::printf("%-40s %10s one at a time, %s a call in a pipelined burst\n", call.label,
                fmtMs(oneAtATime.median).c_str(), fmtMs(burstPerCall).c_str());
  }

  const std::string call = toolCall("recent_dictations", {{"limit", 10}});
  // How much of the time a client calling every 0.9 s finds the library's
  // files held: sampled from the server's open descriptors.
  Child paced(PARLINO_MCP_BINARY, dataDirectory);
  paced.write(kInitialize), paced.readLine();
  // Atomic because this thread sets it while the sampler reads it. The two counters need no such
  // care: only the sampler changes them, and they are read after the join.
  std::atomic<bool> done = false;
  long samples = 0;
  long held = 0;
  const std::string fdFolder = "/proc/" + std::to_string(paced.pid()) + "/fd";
  std::thread sampler([&] {
    while (!done) {
      bool open = false;
      for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) {
        // The server may close a descriptor between the listing and this look at it. The error
        // code lets such an entry be passed over instead of throwing.
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        // Comparing only the beginning also catches SQLite's companion files, such as
        // library.sqlite-wal.
        if (!error && target.filename().string().starts_with("library.sqlite")) open = true;
      }
      ++samples;
      held += open ? 1 : 0;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // Ten calls at 0.9 s make about nine seconds of sampling, at most some 18,000 looks with 500 µs
  // between them. The 5% target allows the files to be held for about 45 ms in each 900.
  for (int i = 0; i < options.pacedCalls; ++i) {
    paced.write(call);
    paced.readLine();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
  }
  done = true;
  // The sampler has to stop before the server does, because finish() would take away the /proc
  // folder it is listing.
  sampler.join();
  paced.finish();
  const double share = samples == 0 ? 0 : 100.0 * static_cast<double>(held) / samples;
  std::printf("%-40s %9.2f%%  <= 5%% %s\n", "library held, a call every 0.9 s", share,
              verdict(share <= 5));
}

void run(const std::string& dataDirectory, const Options& options) {
  const std::string libraryFile = dataDirectory + "/library.sqlite";
  struct stat info {};
  if (stat(libraryFile.c_str(), &info) != 0) throw std::runtime_error("no " + libraryFile);
  SqlFloor sql(libraryFile);
  const int64_t dictations = sql.count("SELECT count(*) FROM dictations");
  const bool large = dictations >= 1000000;
  std::printf("\n== %s: %lld dictations, %.0f MB ==\n", libraryFile.c_str(),
              static_cast<long long>(dictations), static_cast<double>(info.st_size) / 1e6);

  // Cold start.
  const auto starts =
      coldStarts({PARLINO_MCP_BINARY, PARLINO_FLOOR_BINARY, PARLINO_FLOOR_LINKED_BINARY},
                 dataDirectory, options.coldStarts);
  const Stats& serverStart = starts[0];
  const Stats& floorStart = starts[1];
  const Stats& linkedStart = starts[2];
  std::printf("\n%-34s %12s %12s %8s  %s\n", "start-up (spawn to initialize answer)", "parlino-mcp",
              "floor", "ratio", "target");
  std::printf(
      "%-34s %12s %12s %7.2fx  %s\n", "vs floor with the same libraries",
      fmtMs(serverStart.median).c_str(), fmtMs(linkedStart.median).c_str(),
      serverStart.median / linkedStart.median,
      (std::string("<= 1.3x ") + verdict(serverStart.median <= 1.3 * linkedStart.median)).c_str());
  std::printf("%-34s %12s %12s %7.2fx\n", "vs floor without them",
              fmtMs(serverStart.median).c_str(), fmtMs(floorStart.median).c_str(),
              serverStart.median / floorStart.median);

  // Round trips and throughput.
  Child server(PARLINO_MCP_BINARY, dataDirectory);
  Child floor(PARLINO_FLOOR_BINARY, dataDirectory);
  for (Child* child : {&server, &floor}) child->write(kInitialize), child->readLine();
  const Stats serverPing = roundTrips(server, kPing, options.roundTrips);
  const Stats floorPing = roundTrips(floor, kPing, options.roundTrips);
  const Stats serverList = roundTrips(server, kToolsList, options.roundTrips);
  const Stats floorList = roundTrips(floor, kToolsList, options.roundTrips);
  const double serverPingRate = pipelined(server, kPing, options.pipelined);
  const double floorPingRate = pipelined(floor, kPing, options.pipelined);
  const double serverListRate = pipelined(server, kToolsList, options.pipelined / 4);
  const double floorListRate = pipelined(floor, kToolsList, options.pipelined / 4);

  std::printf("\n%-34s %12s %12s %8s  %s\n", "messages", "parlino-mcp", "floor", "ratio", "target");
  std::printf(
      "%-34s %12s %12s %7.2fx  %s\n", "ping round trip, median", fmtMs(serverPing.median).c_str(),
      fmtMs(floorPing.median).c_str(), serverPing.median / floorPing.median,
      (std::string("<= 1.5x ") + verdict(serverPing.median <= 1.5 * floorPing.median)).c_str());
  std::printf("%-34s %12s %12s %7.2fx\n", "ping round trip, p99", fmtMs(serverPing.p99).c_str(),
              fmtMs(floorPing.p99).c_str(), serverPing.p99 / floorPing.p99);
  std::printf("%-34s %10.0f/s %10.0f/s %7.2fx  %s\n", "ping pipelined", serverPingRate,
              floorPingRate, serverPingRate / floorPingRate,
              (std::string(">= 0.5x ") + verdict(serverPingRate >= 0.5 * floorPingRate)).c_str());
  std::printf("%-34s %12s %12s %7.2fx\n", "tools/list round trip, median",
              fmtMs(serverList.median).c_str(), fmtMs(floorList.median).c_str(),
              serverList.median / floorList.median);
  std::printf("%-34s %12s %12s %7.2fx\n", "tools/list round trip, p99",
              fmtMs(serverList.p99).c_str(), fmtMs(floorList.p99).c_str(),
              serverList.p99 / floorList.p99);
  std::printf("%-34s %10.0f/s %10.0f/s %7.2fx\n", "tools/list pipelined", serverListRate,
              floorListRate, serverListRate / floorListRate);
  floor.finish();

  // Tool calls. Ids and words are picked so the searches match a known share
  // of the generated dictations at any size.
  std::string someId;
  {
    Library library(libraryFile);
    const auto newest = library.recent(1, std::nullopt);
    if (!newest.empty()) someId = newest.front().id;
  }
  const std::vector<ToolCase> tools = {
      {"search common word (for)",
       "search_dictations",
       {{"query", "for"}},
       searchFloor("for"),
       "for"},
      {"search rare word (drotor)",
       "search_dictations",
       {{"query", "drotor"}},
       searchFloor("drotor"),
       "drotor"},
      {"search very rare (belbelcla)",
       "search_dictations",
       {{"query", "belbelcla"}},
       searchFloor("belbelcla"),
       "belbelcla"},
      {"search prefix (the)", "search_dictations", {{"query", "the"}}, searchFloor("the"), "the"},
      {"search two words",
       "search_dictations",
       {{"query", "meeting budget"}},
       searchFloor("meeting budget"),
       "meeting budget"},
      {"search non-ASCII (Zürich)",
       "search_dictations",
       {{"query", "Zürich"}},
       searchFloor("Zürich"),
       "Zürich"},
      {"search no match",
       "search_dictations",
       {{"query", "qqqzzzxx"}},
       searchFloor("qqqzzzxx"),
       "qqqzzzxx"},
      {"search 50 results",
       "search_dictations",
       {{"query", "for"}, {"limit", 50}},
       [e = ftsQuery("for")](SqlFloor& s) {
         s.run(statements::search, {e, int64_t{50}});
       },
       ""},
      {"recent", "recent_dictations", json::object(), recentFloor(std::nullopt), ""},
      {"recent, days 0 (empty window)", "recent_dictations", {{"days", 0}}, recentFloor(0), ""},
      {"recent, days 400", "recent_dictations", {{"days", 400}}, recentFloor(400), ""},
      {"recent, days 3650", "recent_dictations", {{"days", 3650}}, recentFloor(3650), ""},
      {"get by id (exact)", "get_dictation", {{"id", someId}}, byIdFloor(someId), ""},
      {"get by id (lower case)",
       "get_dictation",
       {{"id", lowerAscii(someId)}},
       byIdFloor(lowerAscii(someId)),
       ""},
      {"get missing id (letter first)",
       "get_dictation",
       {{"id", "c3a1f0de-1111-4abc-8def-0123456789ab"}},
       byIdFloor("c3a1f0de-1111-4abc-8def-0123456789ab"),
       ""},
      {"get missing id (digit first)",
       "get_dictation",
       {{"id", "3fa1f0de-1111-4abc-8def-0123456789ab"}},
       byIdFloor("3fa1f0de-1111-4abc-8def-0123456789ab"),
       ""},
      {"list dictionary", "list_dictionary", json::object(),
       [](SqlFloor& s) { s.run(statements::dictionary, {}); }, ""},
  };

  std::printf("\n%-31s %7s %10s %10s %10s %10s %7s  %s\n", "tool call (limit 10)", "share",
              "median", "p99", "SQL floor", "floor+1.5p", "ratio",
              "target <= 1.1x (p: ping between the calls)");
  double commonSearch = 0;
  double rareSearch = 0;
  double missingId = 0;
  for (const auto& tool : tools) {
    const Timing timing = timeTool(server, sql, tool, options);
    const double budget = timing.floor.median + 1.5 * timing.ping.median;
    std::string share = "";
    if (!tool.note.empty()) {
      // The share of dictations that match; counted once, outside the timing.
      const std::string expression = ftsQuery(tool.note);
      char* quoted = sqlite3_mprintf("%Q", expression.c_str());
      const int64_t matches = sql.count(
          std::string("SELECT count(*) FROM dictations_fts WHERE dictations_fts MATCH ") + quoted);
      sqlite3_free(quoted);
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%.2f%%",
                    100.0 * static_cast<double>(matches) / static_cast<double>(dictations));
      share = buffer;
    }
    std::printf("%-31s %7s %10s %10s %10s %10s %6.2fx  %s\n", tool.label.c_str(), share.c_str(),
                fmtMs(timing.server.median).c_str(), fmtMs(timing.server.p99).c_str(),
                fmtMs(timing.floor.median).c_str(), fmtMs(budget).c_str(),
                timing.server.median / budget, verdict(timing.server.median <= 1.1 * budget));
    if (tool.label.starts_with("search common")) commonSearch = timing.server.median;
    if (tool.label.starts_with("search rare")) rareSearch = timing.server.median;
    if (tool.label.starts_with("get missing id (letter")) missingId = timing.server.median;
  }
  if (large) {
    std::printf("\n%-40s %10s  %s\n", "at 1M dictations (server round trip)", "median", "target");
    std::printf("%-40s %10s  < 25 ms %s\n", "search, word in ~17% of dictations",
                fmtMs(commonSearch).c_str(), verdict(commonSearch < 25));
    std::printf("%-40s %10s  < 1 ms %s\n", "search, word in ~1% of dictations",
                fmtMs(rareSearch).c_str(), verdict(rareSearch < 1));
    std::printf("%-40s %10s  < 5 ms %s\n", "get_dictation, missing id", fmtMs(missingId).c_str(),
                verdict(missingId < 5));
  }

  // Questions narrowed by a time window, an app or a page. The generated
  // library ends when its ten years do, so "the last week" is the week before
  // its newest dictation, however long ago that is.
  {
    const int64_t newest = sql.count("SELECT CAST(max(created_at) AS INTEGER) FROM dictations");
    const int64_t week = (static_cast<int64_t>(secondsSince1970Now()) - newest) / 86400 + 1 + 7;
    const auto share = [&](const std::string& app) {
      const int64_t rows =
          sql.count("SELECT count(*) FROM dictations WHERE app_name = '" + app + "'");
      return 100.0 * static_cast<double>(rows) /
             static_cast<double>(std::max<int64_t>(dictations, 1));
    };
    const struct {
      std::string label;
      std::string tool;
      json arguments;
      double target;
    } narrowed[] = {
        {"search for, last week", "search_dictations", {{"query", "for"}, {"days", week}}, 20},
        {"search meeting budget, last week",
         "search_dictations",
         {{"query", "meeting budget"}, {"days", week}},
         20},
        {"search for, common app (Slack)",
         "search_dictations",
         {{"query", "for"}, {"app", "slack"}},
         20},
        {"search for, rare app (Keynote)",
         "search_dictations",
         {{"query", "for"}, {"app", "Keynote"}},
         300},
        {"search drotor, rare app (Keynote)",
         "search_dictations",
         {{"query", "drotor"}, {"app", "Keynote"}},
         300},
        {"recent, common app (Slack)", "recent_dictations", {{"app", "Slack"}}, 20},
        {"recent, rare app (Keynote)", "recent_dictations", {{"app", "keynote"}}, 300},
        {"recent, app and last week", "recent_dictations", {{"app", "Mail"}, {"days", week}}, 20},
    };
    std::printf("\n%-42s %10s %10s  %s (Slack %.1f%%, Keynote %.2f%% of dictations)\n",
                "narrowed question (limit 10)", "median", "p99", "target (median)", share("Slack"),
                share("Keynote"));
    for (const auto& question : narrowed) {
      const Stats timing =
          timeCallAlone(server, toolCall(question.tool, question.arguments), options);
      std::printf("%-42s %10s %10s  <= %.0f ms %s\n", question.label.c_str(),
                  fmtMs(timing.median).c_str(), fmtMs(timing.p99).c_str(), question.target,
                  verdict(timing.median <= question.target));
    }

    // Every page of a walk through the last week, 50 at a time, each page
    // going on from the last id of the one before.
    const struct {
      std::string label;
      std::string tool;
      json arguments;
    } walks[] = {
        {"walk of the last week, recent", "recent_dictations", {{"days", week}, {"limit", 50}}},
        {"walk of the last week, search for",
         "search_dictations",
         {{"query", "for"}, {"days", week}, {"limit", 50}}},
        {"walk of the last week, recent in Slack",
         "recent_dictations",
         {{"days", week}, {"app", "Slack"}, {"limit", 50}}},
    };
    const int rounds = std::max(1, options.toolMaxIterations / 100);
    for (const auto& walk : walks) {
      std::vector<double> pages;
      int64_t read = 0;
      size_t pagesAWalk = 0;
      for (int round = 0; round < rounds; ++round) {
        json arguments = walk.arguments;
        read = 0;
        while (true) {
          const auto start = Clock::now();
          server.write(toolCall(walk.tool, arguments));
          const json answer = json::parse(server.readLine());
          pages.push_back(millisecondsSince(start));
          if (!answer.contains("result") || answer["result"].value("isError", true)) {
            throw std::runtime_error(walk.label + " failed: " + answer.dump());
          }
          const std::string text = answer["result"]["content"][0]["text"];
          const auto ids = idsIn(text);
          if (ids.empty()) break;
          read += static_cast<int64_t>(ids.size());
          arguments["before"] = ids.back();
        }
        pagesAWalk = pages.size() / static_cast<size_t>(round + 1);
      }
      const Stats timing = statsOf(std::move(pages));
      std::printf("%-42s %10s %10s  <= 20 ms %s (%lld dictations, %d pages a walk)\n",
                  walk.label.c_str(), fmtMs(timing.median).c_str(), fmtMs(timing.p99).c_str(),
                  verdict(timing.median <= 20), static_cast<long long>(read),
                  static_cast<int>(pagesAWalk));
    }
  }

  // Searches as an assistant sends them: sentences of common and short words,
  // one- and two-letter words, twelve one-letter words, two common words; and
  // one word the tokenizer cuts into thousands of tokens.
  std::string joined;
  for (int i = 0; i < 5000; ++i) joined += "a\u200d";
  const std::vector<std::pair<std::string, std::string>> assistantSearches = {
      {"what did I say about the project update", ""},
      {"meeting with a client", ""},
      {"to do", ""},
      {"a", ""},
      {"I", ""},
      {"a b c d e f g h i j k l", ""},
      {"notes from the meeting", ""},
      {"did I mention the budget", ""},
      {"what was the plan for next week", ""},
      {"is", ""},
      {"ok", ""},
      {"the and", ""},
      {"for the", ""},
      {"call me back about it", ""},
      {"email to the team about the deadline", ""},
      {"remind me to check the server", ""},
      {"an", ""},
      {"we need to", ""},
      {joined, "10,000 characters of a+ZWJ"},
  };
  std::printf("\n%-42s %10s %10s  %s\n", "assistant-phrased search (limit 10)", "median", "p99",
              "target (median)");
  int fast = 0;
  for (const auto& [query, label] : assistantSearches) {
    const Stats timing =
        timeCallAlone(server, toolCall("search_dictations", {{"query", query}}), options);
    const double target = label.empty() ? 20 : 200;
    fast += label.empty() && timing.median <= 5 ? 1 : 0;
    std::printf("%-42s %10s %10s  <= %.0f ms %s\n", (label.empty() ? query : label).c_str(),
                fmtMs(timing.median).c_str(), fmtMs(timing.p99).c_str(), target,
                verdict(timing.median <= target));
  }
  std::printf("%-42s %10d of %zu  most %s\n", "of these, median <= 5 ms", fast,
              assistantSearches.size() - 1,
              verdict(2 * fast > static_cast<int>(assistantSearches.size() - 1)));

  const long hwm = server.peakRssKb();
  const long maxrss = server.finish();
  std::printf("\n%-40s %7.1f MB (ru_maxrss %.1f MB)  <= 24 MB %s\n",
              "peak RSS after every tool (VmHWM)", hwm / 1024.0, maxrss / 1024.0,
              verdict(hwm <= 24 * 1024));

  openingCosts(dataDirectory, options);
  resourceRequests(dataDirectory, options);

  // One request costs a small multiple of its own size: a 30 MB id.
  {
    Child big(PARLINO_MCP_BINARY, dataDirectory);
    big.write(kInitialize), big.readLine();
    const long before = big.peakRssKb();
    big.write(toolCall("get_dictation", {{"id", std::string(30'000'000, 'a')}}));
    big.readLine();
    const long peak = big.peakRssKb();
    big.finish();
    std::printf("\n%-40s %7.1f MB (%.1f MB before)  <= 300 MB %s\n",
                "peak RSS, get_dictation with a 30 MB id", peak / 1024.0, before / 1024.0,
                verdict(peak <= 300 * 1024));
  }

  worstCases(dataDirectory);

  // The replaced statements beside their replacements, SQL only.
  struct Pair {
    const char* label;
    const char* before;
    std::vector<SqlFloor::Value> beforeValues;
    const char* after;
    std::vector<SqlFloor::Value> afterValues;
  };
  const std::string missing = "c3a1f0de-1111-4abc-8def-0123456789ab";
  const std::vector<Pair> pairs = {
      {"search, common word",
       original_statements::searchBySeq,
       {ftsQuery("for"), int64_t{10}},
       statements::search,
       {ftsQuery("for"), int64_t{10}}},
      {"search, rare word",
       original_statements::searchBySeq,
       {ftsQuery("drotor"), int64_t{10}},
       statements::search,
       {ftsQuery("drotor"), int64_t{10}}},
      {"search, prefix the",
       original_statements::searchBySeq,
       {ftsQuery("the"), int64_t{10}},
       statements::search,
       {ftsQuery("the"), int64_t{10}}},
      {"by id, case-insensitive, missing",
       statements::byIdFolded,
       {missing},
       statements::byIdFoldedRanges,
       foldedValues(missing)},
  };
  std::printf("\n%-34s %12s %12s %10s\n", "statement (SQL only, median)", "as written",
              "replacement", "speed-up");
  for (const auto& pair : pairs) {
    std::vector<double> before;
    std::vector<double> after;
    for (int i = 0; i < options.replacedIterations; ++i) {
      auto start = Clock::now();
      sql.run(pair.before, pair.beforeValues);
      before.push_back(millisecondsSince(start));
      start = Clock::now();
      sql.run(pair.after, pair.afterValues);
      after.push_back(millisecondsSince(start));
    }
    const double b = statsOf(before).median;
    const double a = statsOf(after).median;
    std::printf("%-34s %12s %12s %9.0fx\n", pair.label, fmtMs(b).c_str(), fmtMs(a).c_str(), b / a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  Options options;
  std::string only;
  std::string dataDirectory;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--quick") {
      // Filled in the order of the fields: 3 cold starts, 50 round trips, 500 pipelined messages,
      // 0.02 s and at most 5 samples a call, 1 run of each replaced statement and 2 paced calls.
      options = {3, 50, 500, 0.02, 5, 1, 2};
    } else if (arguments[i] == "--only" && i + 1 < arguments.size() &&
               (arguments[i + 1] == "opening" || arguments[i + 1] == "worst" ||
                arguments[i + 1] == "resources")) {
      // Steps over the value as well, so it is not taken for the data directory on the next turn.
      // An unknown or absent value after --only matches neither this branch nor the next and ends
      // in the usage message.
      only = arguments[++i];
    } else if (dataDirectory.empty() && !arguments[i].starts_with("--")) {
      dataDirectory = arguments[i];
    } else {
      // Clearing the directory is how a bad argument is reported: the check below then prints the
      // usage even if a folder was already given. A second folder name ends up here too.
      dataDirectory.clear();
      break;
    }
  }
  if (dataDirectory.empty()) {
    std::fprintf(stderr, "usage: %s DATA_DIR [--quick] [--only opening|worst|resources]\n",
                 argv[0]);
    // 2 stands for a wrong command line, 1 for a measurement that failed, and 0 for a run that
    // finished, whether or not its targets were met.
    return 2;
  }
  // The SQL floors run with the heap settings the server starts with.
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // With both thresholds this high, blocks below 32 MiB come from the heap, and freed memory stays
  // there for the next statement instead of going back to the system each time. Set before
  // anything is measured, so that all the floors run under the same conditions.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  // Failures deeper down, such as a child that closed its output, a statement that did not compile
  // or an answer that is not JSON, are thrown and end the whole run here with one line of
  // explanation.
  try {
    if (only == "opening") {
      openingCosts(dataDirectory, options);
    } else if (only == "worst") {
      worstCases(dataDirectory);
    } else if (only == "resources") {
      resourceRequests(dataDirectory, options);
    } else {
      run(dataDirectory, options);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "e2e_benchmark: %s\n", error.what());
    return 1;
  }
  return 0;
}
