// Micro-benchmarks of the per-message work that is the server's own: building
// the FTS5 expression, rendering records, and reading and writing one message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/library.h"
#include "library/search/fts_query.h"
#include "server/response.h"
#include "tools/format.h"

using namespace parlino;

namespace {

// DoNotOptimize makes the compiler treat each result as used; without it the call could be dropped
// and the loop would time nothing.
void ftsQueryShort(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ftsQuery("deploy Friday"));
}
BENCHMARK(ftsQueryShort);

void ftsQueryLong(benchmark::State& state) {
  // Built once before the loop, so its allocation stays out of the timing. The text mixes accented
  // letters, digits, a hyphen and punctuation.
  const std::string text =
      "What did I say last week about the Zürich café meeting, the Q3 roadmap (rev 2.1) and "
      "the deployment of the e-mail service to São Paulo? Please also include naïve notes.";
  for (auto _ : state) benchmark::DoNotOptimize(ftsQuery(text));
}
BENCHMARK(ftsQueryLong);

// The records differ only in their timestamps, one second apart, so formatting cost per record
// stays even and ten can be compared with fifty. A count of 0 gives an empty vector.
std::vector<Dictation> records(size_t count) {
  std::vector<Dictation> out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back({"4B33DF1C-AA96-40FD-B5C5-1301901E4F34", 1738332309.75 + static_cast<double>(i),
                   "A and check the review, then send the budget to Sarah before the meeting on "
                   "Friday. The Zürich office wants the slides by Monday.",
                   std::nullopt, std::string("Mail"), 4.5});
  }
  return out;
}

void formatTen(benchmark::State& state) {
  const auto dictations = records(10);
  for (auto _ : state) benchmark::DoNotOptimize(format(dictations));
}
BENCHMARK(formatTen);

void formatFifty(benchmark::State& state) {
  const auto dictations = records(50);
  for (auto _ : state) benchmark::DoNotOptimize(format(dictations));
}
BENCHMARK(formatFifty);

// A search request read as the server reads it, and its answer written as
// the server writes it.
void jsonReadRequest(benchmark::State& state) {
  // Parsing throws on malformed text and nothing here catches it, so this literal must stay valid
  // JSON.
  const std::string line =
      R"({"jsonrpc":"2.0","id":42,"method":"tools/call","params":{"name":"search_dictations","arguments":{"query":"deploy Friday","limit":10}}})";
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(line));
}
BENCHMARK(jsonReadRequest);

void jsonWriteAnswer(benchmark::State& state) {
  const std::string text = format(records(10));
  for (auto _ : state) {
    // Built inside the loop on purpose: the timing covers making the tree, with its copy of the
    // text, as well as serializing it. The explicit array() keeps "content" a list of one object.
    const nlohmann::json answer = {
        {"jsonrpc", "2.0"},
        {"id", 42},
        {"result",
         {{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})},
          {"isError", false}}}};
    benchmark::DoNotOptimize(serialize(answer));
  }
}
BENCHMARK(jsonWriteAnswer);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialization.
BENCHMARK_MAIN();
