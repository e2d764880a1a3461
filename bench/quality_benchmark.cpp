// Quality benchmark: how often search_dictations answers a question with the
// dictation it is about. Runs a server binary against a library made by
// quality_library and asks it every question of bench/quality_questions.json:
//
//   quality_benchmark DATA_DIR [--server PROGRAM] [--questions FILE] [--runs N]
//                     [--quick] [--details]
//
// Overview: the server is started over stdio as a client starts it, with
// PARLINO_DATA_DIR set, and answers the handshake; then each question goes
// out as a tools/call of search_dictations with limit 10, N times (3 unless
// told). The ids in the headers of the first answer ("[... · id X]") give the
// rank of the planted dictation; the answer's first line tells the exact
// path from the closest matches ("No dictations found." followed by records).
// A question's time is the median of its runs.
//
// It prints, per kind of question (natural, keywords, variant and each kind
// of variant) and overall: recall@1, recall@10 and the mean reciprocal rank,
// the share of answers by each path, and the median, p90 and max time; then
// recall by path and by the age of the dictation, and the server's peak RSS.
// PROGRAM defaults to the parlino-mcp of this build; any other binary that
// speaks the same protocol can be measured with the same questions, so one
// library gives figures before and after a change to the search.
//
// --quick asks only the questions about the first three dictations, once
// each, to check that everything runs. --details adds a line per question.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quality_set.h"
#include "support/spawn.h"

using namespace parlino;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kLimit = 10;
constexpr std::string_view kNothingFound = "No dictations found.";

struct Options {
  std::string dataDirectory;
  std::string server = PARLINO_MCP_BINARY;
  std::string questions = PARLINO_QUALITY_QUESTIONS;
  int runs = 3;
  bool quick = false;
  bool details = false;
};

// The server on pipes, one request line out and one answer line back.
class Server {
 public:
  Server(const std::string& program, const std::string& dataDirectory) {
    SpawnOptions options;
    options.command = {program};
    options.environment["PARLINO_DATA_DIR"] = dataDirectory;
    options.captureErrors = false;
    const SpawnedProcess child = spawnProcess(options);
    pid_ = child.pid;
    toServer_ = child.in;
    fromServer_ = child.out;
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() {
    if (pid_ > 0) finish();
  }

  json ask(const json& request) {
    const std::string line = request.dump() + "\n";
    std::string_view bytes = line;
    while (!bytes.empty()) {
      const ssize_t n = ::write(toServer_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("the server stopped reading its input");
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    while (true) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        json answer = json::parse(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
        if (answer.value("id", json()) != request["id"]) {
          throw std::runtime_error("an answer to another request: " + answer.dump());
        }
        return answer;
      }
      char chunk[1 << 16];
      const ssize_t n = ::read(fromServer_, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the server closed its output");
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The high-water mark of resident memory, read while the process lives.
  long peakRssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
  }

  // Closes the server's input and waits for it; returns ru_maxrss in KiB.
  long finish() {
    close(toServer_);
    close(fromServer_);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string buffer_;
};

enum class Path { kExact, kClosest, kNothing, kError };
constexpr const char* kPathNames[] = {"exact", "closest", "nothing", "error"};

struct Answer {
  Path path = Path::kNothing;
  std::vector<std::string> ids;
};

// The ids of the records, from their header lines, and the path that
// answered.
Answer readAnswer(const json& response) {
  Answer answer;
  if (!response.contains("result") || response["result"].value("isError", false)) {
    answer.path = Path::kError;
    return answer;
  }
  const std::string text = response["result"]["content"].at(0).at("text").get<std::string>();
  constexpr std::string_view kIdMark = " \u00B7 id ";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.starts_with('[') && line.ends_with(']')) {
      if (const size_t mark = line.rfind(kIdMark); mark != std::string_view::npos) {
        const size_t from = mark + kIdMark.size();
        answer.ids.emplace_back(line.substr(from, line.size() - 1 - from));
      }
    }
    start = end + 1;
  }
  if (answer.ids.empty()) {
    answer.path = Path::kNothing;
  } else {
    answer.path = text.starts_with(kNothingFound) ? Path::kClosest : Path::kExact;
  }
  return answer;
}

struct Outcome {
  const PlantedDictation* dictation = nullptr;
  const QualityQuestion* question = nullptr;
  Path path = Path::kNothing;
  int rank = 0;  // 1 for the first record; 0 when not among them
  double milliseconds = 0;
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::string percent(size_t part, size_t whole) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f%%",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return buffer;
}

std::string milliseconds(double ms) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, ms < 10 ? "%.2f ms" : ms < 100 ? "%.1f ms" : "%.0f ms", ms);
  return buffer;
}

void printKindRow(const std::string& label, const std::vector<const Outcome*>& outcomes) {
  size_t first = 0;
  size_t top = 0;
  double reciprocal = 0;
  size_t paths[std::size(kPathNames)] = {};
  std::vector<double> times;
  for (const Outcome* outcome : outcomes) {
    first += outcome->rank == 1;
    top += outcome->rank >= 1;
    reciprocal += outcome->rank >= 1 ? 1.0 / outcome->rank : 0.0;
    ++paths[static_cast<int>(outcome->path)];
    times.push_back(outcome->milliseconds);
  }
  const size_t n = outcomes.size();
  std::printf("%-15s %5zu %9s %9s %6.2f | %7s %8s %8s %6s | %9s %9s %9s\n", label.c_str(), n,
              percent(first, n).c_str(), percent(top, n).c_str(),
              n ? reciprocal / static_cast<double>(n) : 0.0, percent(paths[0], n).c_str(),
              percent(paths[1], n).c_str(), percent(paths[2], n).c_str(),
              percent(paths[3], n).c_str(), milliseconds(percentile(times, 0.5)).c_str(),
              milliseconds(percentile(times, 0.9)).c_str(),
              milliseconds(percentile(times, 1.0)).c_str());
}

void printRecallRow(const std::string& label, const std::vector<const Outcome*>& outcomes) {
  size_t first = 0;
  size_t top = 0;
  std::vector<double> times;
  for (const Outcome* outcome : outcomes) {
    first += outcome->rank == 1;
    top += outcome->rank >= 1;
    times.push_back(outcome->milliseconds);
  }
  std::printf("%-15s %5zu %9s %9s | %9s %9s %9s\n", label.c_str(), outcomes.size(),
              percent(first, outcomes.size()).c_str(), percent(top, outcomes.size()).c_str(),
              milliseconds(percentile(times, 0.5)).c_str(),
              milliseconds(percentile(times, 0.9)).c_str(),
              milliseconds(percentile(times, 1.0)).c_str());
}

struct SqliteCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

StatementHandle prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  return StatementHandle(statement);
}

// The number of dictations in the library, once it is known to hold every
// planted dictation, finished: a library made from another questions file
// would measure nothing.
long long checkedDictationCount(const std::string& dataDirectory,
                                const std::vector<PlantedDictation>& planted) {
  const std::string path = dataDirectory + "/library.sqlite";
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, SqliteCloser> db(opened);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);

  const StatementHandle count = prepare(db.get(), "SELECT count(*) FROM dictations");
  if (sqlite3_step(count.get()) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db.get()));
  const long long dictations = sqlite3_column_int64(count.get(), 0);

  const StatementHandle find =
      prepare(db.get(), "SELECT 1 FROM dictations WHERE id = ? AND status = 'done'");
  for (const auto& dictation : planted) {
    sqlite3_bind_text(find.get(), 1, dictation.id.c_str(), -1, SQLITE_STATIC);
    const bool found = sqlite3_step(find.get()) == SQLITE_ROW;
    sqlite3_reset(find.get());
    if (!found) {
      throw std::runtime_error(path + " does not hold the planted dictation " + dictation.id +
                               ": make it again with quality_library");
    }
  }
  return dictations;
}

json searchCall(int id, const std::string& query) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "tools/call"},
          {"params",
           {{"name", "search_dictations"}, {"arguments", {{"query", query}, {"limit", kLimit}}}}}};
}

void run(const Options& options) {
  std::vector<PlantedDictation> planted = loadQualitySet(options.questions);
  if (options.quick) planted.resize(std::min<size_t>(planted.size(), 3));
  const long long dictations = checkedDictationCount(options.dataDirectory, planted);
  const int runs = options.quick ? 1 : options.runs;

  Server server(options.server, options.dataDirectory);
  const json handshake =
      server.ask({{"jsonrpc", "2.0"},
                  {"id", 0},
                  {"method", "initialize"},
                  {"params",
                   {{"protocolVersion", "2025-06-18"},
                    {"capabilities", json::object()},
                    {"clientInfo", {{"name", "quality_benchmark"}, {"version", "1"}}}}}});
  if (!handshake.contains("result")) {
    throw std::runtime_error("the server refused the handshake: " + handshake.dump());
  }
  // The first call opens the library; no question should pay for that.
  server.ask(searchCall(1, "warm"));

  std::vector<Outcome> outcomes;
  int id = 2;
  for (const auto& dictation : planted) {
    for (const auto& question : dictation.questions) {
      Outcome outcome{&dictation, &question};
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        const json response = server.ask(searchCall(id++, question.text));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (r > 0) continue;
        const Answer answer = readAnswer(response);
        outcome.path = answer.path;
        const auto found = std::find(answer.ids.begin(), answer.ids.end(), dictation.id);
        outcome.rank =
            found == answer.ids.end() ? 0 : static_cast<int>(found - answer.ids.begin()) + 1;
      }
      outcome.milliseconds = percentile(times, 0.5);
      outcomes.push_back(outcome);
    }
  }
  const long hwm = server.peakRssKb();
  const long maxrss = server.finish();

  std::printf("search_dictations quality: %zu questions about %zu planted dictations, limit %d\n",
              outcomes.size(), planted.size(), kLimit);
  std::printf("server   %s\n", options.server.c_str());
  std::printf("library  %s/library.sqlite, %lld dictations\n", options.dataDirectory.c_str(),
              dictations);
  std::printf("times    round trip of one call; a question's time is the median of its %d run%s\n",
              runs, runs == 1 ? "" : "s");

  if (options.details) {
    std::printf("\n%-20s %4s %-8s %9s  %s\n", "kind", "rank", "path", "time", "question");
    for (const auto& outcome : outcomes) {
      const std::string kind =
          outcome.question->kind +
          (outcome.question->variant.empty() ? "" : "/" + outcome.question->variant);
      std::printf("%-20s %4s %-8s %9s  %s\n", kind.c_str(),
                  outcome.rank ? std::to_string(outcome.rank).c_str() : "-",
                  kPathNames[static_cast<int>(outcome.path)],
                  milliseconds(outcome.milliseconds).c_str(), outcome.question->text.c_str());
    }
  }

  const auto where = [&](auto keep) {
    std::vector<const Outcome*> chosen;
    for (const auto& outcome : outcomes) {
      if (keep(outcome)) chosen.push_back(&outcome);
    }
    return chosen;
  };

  std::printf("\n%-15s %5s %9s %9s %6s | %7s %8s %8s %6s | %9s %9s %9s\n", "kind", "asked",
              "recall@1", "recall@10", "MRR", "exact", "closest", "nothing", "error", "median",
              "p90", "max");
  for (const std::string_view kind : kQuestionKinds) {
    if (std::none_of(outcomes.begin(), outcomes.end(),
                     [&](const Outcome& o) { return o.question->kind == kind; })) {
      continue;
    }
    printKindRow(std::string(kind),
                 where([&](const Outcome& o) { return o.question->kind == kind; }));
    if (kind != "variant") continue;
    for (const std::string_view variant : kVariantKinds) {
      printKindRow("  " + std::string(variant),
                   where([&](const Outcome& o) { return o.question->variant == variant; }));
    }
  }
  printKindRow("overall", where([](const Outcome&) { return true; }));

  // The closest path's times are the ones its speed goals are about.
  std::printf("\n%-15s %5s %9s %9s | %9s %9s %9s\n", "answered by", "asked", "recall@1",
              "recall@10", "median", "p90", "max");
  for (int path = 0; path < static_cast<int>(std::size(kPathNames)); ++path) {
    printRecallRow(kPathNames[path],
                   where([&](const Outcome& o) { return static_cast<int>(o.path) == path; }));
  }

  std::printf("\n%-15s %5s %9s %9s | %9s %9s %9s\n", "dictation age", "asked", "recall@1",
              "recall@10", "median", "p90", "max");
  printRecallRow("< 1 month", where([](const Outcome& o) { return o.dictation->ageDays < 30; }));
  printRecallRow("1-12 months", where([](const Outcome& o) {
                   return o.dictation->ageDays >= 30 && o.dictation->ageDays < 365;
                 }));
  printRecallRow(">= 1 year", where([](const Outcome& o) { return o.dictation->ageDays >= 365; }));

  std::printf("\nserver peak RSS  %.1f MB (VmHWM; ru_maxrss %.1f MB)\n", hwm / 1024.0,
              maxrss / 1024.0);
}

Options parse(int argc, char** argv) {
  Options options;
  const auto usage = [&] {
    throw std::invalid_argument(std::string("usage: ") + argv[0] +
                                " DATA_DIR [--server PROGRAM] [--questions FILE] [--runs N] "
                                "[--quick] [--details]");
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (argument == "--server") {
      options.server = value();
    } else if (argument == "--questions") {
      options.questions = value();
    } else if (argument == "--runs") {
      options.runs = std::max(1, std::atoi(value().c_str()));
    } else if (argument == "--quick") {
      options.quick = true;
    } else if (argument == "--details") {
      options.details = true;
    } else if (!argument.starts_with("--") && options.dataDirectory.empty()) {
      options.dataDirectory = argument;
    } else {
      usage();
    }
  }
  if (options.dataDirectory.empty()) usage();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  try {
    run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quality_benchmark: %s\n", error.what());
    return 1;
  }
  return 0;
}
