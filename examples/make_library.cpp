// Creates a new SQLite database from SQL files, run in the order given:
//
//   make-sample-library OUTPUT.sqlite schema.sql rows.sql ...
//
// It makes the sample library of the demo without needing the sqlite3 shell.
// An existing file is never touched, so it cannot overwrite a real library.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

struct SqliteCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};

bool readFile(const char* path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.sqlite FILE.sql...\n", argv[0]);
    return 2;
  }
  const char* output = argv[1];
  sqlite3* handle = nullptr;
  if (std::ifstream(output).good()) {
    std::fprintf(stderr, "%s already exists; remove it first\n", output);
    return 1;
  }
  const int rc =
      sqlite3_open_v2(output, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const std::unique_ptr<sqlite3, SqliteCloser> db(handle);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "cannot create %s: %s\n", output, sqlite3_errstr(rc));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    std::string sql;
    if (!readFile(argv[i], sql)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error != nullptr ? error : "failed");
      sqlite3_free(error);
      return 1;
    }
  }
  return 0;
}
