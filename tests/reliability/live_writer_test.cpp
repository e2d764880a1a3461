// The server reads while the desktop app writes: a writer process adds
// dictations (first unfinished, then finished with their text, as the app
// does) and revises older ones, each in its own transaction through the FTS
// triggers, and reports every commit on a pipe. The server must answer every
// request well formed and without failure, and what the writer has reported
// committed must be in the next answer that should hold it. Nothing waits on
// a clock: the reports are the only synchronisation.

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"
#include "support/spawn.h"

namespace {

using nlohmann::json;

constexpr int kDictations = 150;

std::string dictationId(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "LW%05d", n);
  return buffer;
}

// Words that only one dictation holds; fixed width, so no one is a prefix of
// another.
std::string word(const char* stem, int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%05d", stem, n);
  return buffer;
}

bool exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The writer process: exits 0 after kDictations reports, 1 on any failure.
[[noreturn]] void runWriter(const std::string& path, int report) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
  sqlite3_busy_timeout(db, 10000);
  for (int n = 0; n < kDictations; ++n) {
    const std::string id = dictationId(n);
    const std::string now = std::to_string(static_cast<double>(time(nullptr)));
    const bool ok =
        exec(db,
             "INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, "
             "duration, status) VALUES ('" +
                 id + "', " + now + ", NULL, NULL, 'Writer', 0, 'recording')") &&
        exec(db, "UPDATE dictations SET status = 'done', final_text = 'live note " +
                     word("word", n) + "', raw_text = 'live note " + word("word", n) +
                     " um' WHERE id = '" + id + "'") &&
        (n == 0 || exec(db, "UPDATE dictations SET final_text = final_text || ' revised " +
                                word("revi", n - 1) + "' WHERE id = '" + dictationId(n - 1) + "'"));
    if (!ok) _exit(1);
    const std::string line = std::to_string(n) + "\n";
    if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
  }
  sqlite3_close(db);
  _exit(0);
}

// The ids of the records in a tool text, checking each header on the way.
std::vector<std::string> recordIds(const std::string& text) {
  static const std::regex header(
      R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ( \xC2\xB7 [^\]\n]*)? \xC2\xB7 id ([^\]\n]+)\]$)");
  std::vector<std::string> ids;
  // Closest matches follow that line when a search of several words finds
  // nothing ("live note" before the writer's first commit): none of them is
  // an answer to the search.
  if (text == "No dictations found." || text.starts_with("No dictations found.\n")) return ids;
  size_t start = 0;
  bool expectHeader = true;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (expectHeader) {
      if (line == "Raw transcript:") break;  // get_dictation's tail
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, header)) << "not a header: " << line;
      if (!match.empty()) ids.push_back(match[2]);
      expectHeader = false;
    } else if (line.empty()) {
      expectHeader = true;
    }
    start = end + 1;
  }
  return ids;
}

class Reader {
 public:
  explicit Reader(LiveServer& server) : server_(server) {}

  // Sends one tool call; fails the test unless the answer is a well-formed,
  // successful tool result for this request. Returns the record ids.
  std::vector<std::string> call(const std::string& name, const json& arguments) {
    const int id = nextId_++;
    const auto answer = server_.ask(toolCallRequest(id, name, arguments));
    if (!answer) {
      ADD_FAILURE() << "no answer to " << name;
      return {};
    }
    EXPECT_EQ(answer->at("id"), id);
    const ToolText result = toolText(*answer);
    EXPECT_FALSE(result.isError) << result.text;
    ++answers_;
    return recordIds(result.text);
  }

  int answers() const { return answers_; }

 private:
  LiveServer& server_;
  int nextId_ = 1;
  int answers_ = 0;
};

bool holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TEST(LiveWriter, CommittedDictationsShowUpInTheNextAnswer) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());

  int report[2];
  ASSERT_EQ(parlino::closeOnExecPipe(report), 0);
  // The writer is forked before the server starts, so it holds none of the
  // server's pipes.
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(report[0]);
    runWriter(path, report[1]);
  }
  close(report[1]);

  LiveServer server(LiveServer::on(dir.path()));
  Reader reader(server);
  int checked = 0;
  int whileWriting = 0;
  std::string received;
  bool writerDone = false;
  while (!writerDone) {
    // Between reports the reader keeps the server busy; a report is acted on
    // as soon as it is seen.
    pollfd fd{report[0], POLLIN, 0};
    ASSERT_GE(poll(&fd, 1, 0), 0);
    if (fd.revents == 0) {
      ++whileWriting;
      if (whileWriting % 2 == 0) {
        reader.call("recent_dictations", {{"limit", 50}});
      } else {
        reader.call("search_dictations", {{"query", "live note"}, {"limit", 50}});
      }
      continue;
    }
    char buffer[256];
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    ASSERT_GE(n, 0);
    if (n == 0) {
      writerDone = true;
      continue;
    }
    received.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = received.find('\n')) != std::string::npos) {
      const int committed = std::stoi(received.substr(0, end));
      received.erase(0, end + 1);
      const std::string id = dictationId(committed);
      SCOPED_TRACE("after the writer reported " + id);
      EXPECT_TRUE(
          holds(reader.call("search_dictations", {{"query", word("word", committed)}}), id));
      if (committed > 0) {
        EXPECT_TRUE(
            holds(reader.call("search_dictations", {{"query", word("revi", committed - 1)}}),
                  dictationId(committed - 1)));
      }
      // The newest finished dictation is this one or a later one.
      const auto recent = reader.call("recent_dictations", {{"limit", 1}, {"days", 1}});
      ASSERT_EQ(recent.size(), 1u);
      EXPECT_GE(recent.front(), id);
      EXPECT_TRUE(holds(reader.call("get_dictation", {{"id", id}}), id));
      ++checked;
    }
  }
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  EXPECT_EQ(checked, kDictations);

  // Once the writer is done, everything it wrote is there.
  const auto all = reader.call("search_dictations", {{"query", "live"}, {"limit", 50}});
  EXPECT_EQ(all.size(), 50u);
  EXPECT_EQ(all.front(), dictationId(kDictations - 1));

  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
  std::printf("[ live ] %d commits checked, %d answers, %d of them between reports\n", checked,
              reader.answers(), whileWriting);
}
