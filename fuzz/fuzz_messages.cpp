// Arbitrary bytes as the client's input: read into lines by the server's own
// line reader and handled one by one, exactly as the message loop does, with
// a small library behind so tool calls run real queries. The answers go to a
// sink that is checked after each input: every answer is one line holding a
// well-formed JSON-RPC response, and no line gets more than one.

#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "front/location.h"
#include "library/library_handle.h"
#include "server/dispatch.h"
#include "server/line_reader.h"
#include "server/message.h"
#include "tools/catalogue.h"

using namespace parlino;

namespace {

int input = -1;
// Points the server at the fixture library made at start.
Inputs libraryInputs;

// A file that lives only as long as its descriptor: memfd_create on Linux;
// Darwin has none, and gets a temporary file unlinked at once.
int anonymousFile(const char* name) {
#ifdef __APPLE__
  std::string path = std::string("/tmp/") + name + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) unlink(path.c_str());
  return fd;
#else
  return memfd_create(name, 0);
#endif
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void buildLibrary(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  for (const char* name : {"schema.sql", "dictations.sql"}) {
    const std::string sql = readFile(std::string(PARLINO_FIXTURES) + "/" + name);
    if (sql.empty() || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot build the library from %s\n", name);
      std::abort();
    }
  }
  sqlite3_close(db);
}

void violation(const std::string& why, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", why.c_str(), line.c_str());
  std::abort();
}

// Reads back what the server wrote for one input and empties the sink.
void checkAnswers(size_t nonEmptyLines) {
  const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  std::string out(static_cast<size_t>(size), '\0');
  if (size > 0 && pread(STDOUT_FILENO, out.data(), out.size(), 0) != size) std::abort();
  if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) std::abort();

  if (!out.empty() && out.back() != '\n') violation("answer without a line feed", out);
  size_t answers = 0;
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    ++answers;
    const auto answer = nlohmann::json::parse(line, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
      violation("answer is not a JSON object", line);
    if (answer.size() != 3 || answer.value("jsonrpc", "") != "2.0" || !answer.contains("id") ||
        answer.contains("result") == answer.contains("error")) {
      violation("answer is not a JSON-RPC response", line);
    }
    if (answer.contains("error")) {
      const auto& error = answer["error"];
      if (!error.is_object() || error.size() != 2 || !error["code"].is_number_integer() ||
          !error["message"].is_string()) {
        violation("malformed error", line);
      }
    }
  }
  if (answers > nonEmptyLines) violation("more answers than lines", out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char directory[] = "/tmp/parlino-fuzz-XXXXXX";
  if (mkdtemp(directory) == nullptr) std::abort();
  buildLibrary(std::string(directory) + "/library.sqlite");
  libraryInputs.dataDirVariable = directory;

  // Standard output becomes an in-memory file: the sink the answers go to.
  const int sink = anonymousFile("parlino-answers");
  input = anonymousFile("parlino-input");
  if (sink < 0 || input < 0 || dup2(sink, STDOUT_FILENO) < 0) std::abort();
  close(sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(input, 0) != 0 || pwrite(input, data, size, 0) != static_cast<ssize_t>(size) ||
      lseek(input, 0, SEEK_SET) != 0) {
    std::abort();
  }
  size_t nonEmptyLines = 0;
  // Every input starts from a fresh server, as a fresh process would.
  LibraryHandle library(libraryPath(libraryInputs));
  const UserZone zone = userZone(std::string("UTC"));
  Server server(catalogue(zone), library, zone);
  LineReader reader(input);
  while (const auto line = reader.next()) {
    if (!line->text.empty() || line->overlong) ++nonEmptyLines;
    handleLine(*line, server);
  }
  checkAnswers(nonEmptyLines);
  return 0;
}
