/*
 * Runs a program once over a whole input and turns its output into lines, JSON answers and tool
 * texts. The run functions all end in runToEnd, which feeds the input, collects both output
 * streams until they close and then reaps the child. callOn chains the steps for one tool call:
 * build the request, run the server, parse the answer, unpack its text. The run has no time limit,
 * unlike the waits in LiveServer.
 */
#include "support/process.h"

#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/spawn.h"

namespace {

parlino::SpawnedProcess startServer(const RunOptions& options) {
  parlino::SpawnOptions spawn;
  spawn.command = {kServerBinaryPath};
  spawn.command.insert(spawn.command.end(), options.arguments.begin(), options.arguments.end());
  spawn.environment = options.environment;
  spawn.workingDirectory = options.workingDirectory;
  return parlino::spawnProcess(spawn);
}

int waitForExit(pid_t pid) {
  int status = 0;
  // A signal handled by the test process can interrupt waitpid before the child has ended, so
  // EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return parlino::exitStatusOf(status);
}

// Feeds `input` to a started child and collects everything it writes until
// it ends.
ServerRun runToEnd(const parlino::SpawnedProcess& child, const std::string& input) {
  // Writing and reading interleave, so a large input never deadlocks against
  // a full output pipe.
  fcntl(child.in, F_SETFL, O_NONBLOCK);

  ServerRun run;
  size_t written = 0;
  bool inputOpen = true;
  // With nothing to send, closing at once lets the child see the end of its input straight away.
  if (input.empty()) {
    close(child.in);
    inputOpen = false;
  }
  bool outOpen = true, errOpen = true;
  std::array<char, 65536> buffer;
  // Runs until both outputs have closed, whether or not all input was written, since a child may
  // end without reading everything.
  while (outOpen || errOpen) {
    // Rebuilt each round so that descriptors closed in the last one drop out.
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({child.out, POLLIN, 0});
    if (errOpen) fds.push_back({child.err, POLLIN, 0});
    if (inputOpen) fds.push_back({child.in, POLLOUT, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == child.in) {
        // Takes only what fits: if 65536 of 100000 bytes go in, the remaining 34464 wait for a
        // later round.
        const ssize_t n = write(child.in, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // An error such as EPIPE, when the child has stopped reading, counts the input as
        // finished, so it is closed below instead of being polled again and again.
        if (n < 0 && errno != EAGAIN) written = input.size();
        if (written == input.size()) {
          close(child.in);
          inputOpen = false;
        }
        continue;
      }
      const ssize_t n = read(p.fd, buffer.data(), buffer.size());
      if (n <= 0) {
        close(p.fd);
        (p.fd == child.out ? outOpen : errOpen) = false;
      } else {
        (p.fd == child.out ? run.out : run.err).append(buffer.data(), static_cast<size_t>(n));
      }
    }
  }
  // Must come before the wait: a child that closed its outputs but still reads its input would
  // otherwise never see the end, and both sides would wait forever.
  if (inputOpen) close(child.in);
  run.exitStatus = waitForExit(child.pid);
  return run;
}

}  // namespace

ServerRun runServer(const std::string& input, const RunOptions& options) {
  return runToEnd(startServer(options), input);
}

ServerRun runProgram(const std::vector<std::string>& command, const std::string& input) {
  parlino::SpawnOptions spawn;
  spawn.command = command;
  return runToEnd(parlino::spawnProcess(spawn), input);
}

ServerRun runServerOn(const std::string& dataDirectory, const std::string& input) {
  RunOptions options;
  options.environment["PARLINO_DATA_DIR"] = dataDirectory;
  return runServer(input, options);
}

std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  if (out.empty()) return lines;
  // EXPECT_EQ records the failure and goes on, so an unfinished last line is still returned:
  // "a\n\nb" gives a, an empty line and b. A final line feed adds no extra empty line.
  EXPECT_EQ(out.back(), '\n') << "output does not end in a line feed";
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<nlohmann::json> answers(const std::string& out) {
  std::vector<nlohmann::json> parsed;
  // Throws on a line that is not JSON, unlike LiveServer::ask, which records a failure.
  for (const auto& line : outputLines(out)) parsed.push_back(nlohmann::json::parse(line));
  return parsed;
}

std::string request(const nlohmann::json& id, const std::string& method,
                    const nlohmann::json& params) {
  // dump() without an indent writes no line breaks and escapes those inside strings, so the
  // request stays on one line whatever its arguments hold.
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}
             .dump() +
         "\n";
}

std::string toolCallRequest(const nlohmann::json& id, const std::string& name,
                            const nlohmann::json& arguments) {
  return request(id, "tools/call", {{"name", name}, {"arguments", arguments}});
}

ToolText toolText(const nlohmann::json& answer) {
  ToolText result;
  const auto& body = answer.at("result");
  // The result must hold exactly two members, content and isError, and content exactly one text
  // item. A missing member makes at() throw, while a wrong size only fails the test.
  EXPECT_EQ(body.size(), 2u) << body;
  EXPECT_EQ(body.at("content").size(), 1u) << body;
  EXPECT_EQ(body.at("content").at(0).at("type"), "text");
  result.text = body.at("content").at(0).at("text").get<std::string>();
  result.isError = body.at("isError").get<bool>();
  return result;
}

ToolText callOn(const std::string& dataDirectory, const std::string& name,
                const nlohmann::json& arguments) {
  // The tool call is the whole input, with no initialize before it, so exactly one answer is
  // expected.
  const ServerRun run = runServerOn(dataDirectory, toolCallRequest(1, name, arguments));
  const auto parsed = answers(run.out);
  if (parsed.size() != 1) {
    ADD_FAILURE() << "expected one answer, got: " << run.out << run.err;
    return {};
  }
  return toolText(parsed.front());
}

// A header line such as "[Monday · id 8c1f]" gives 8c1f. The match is greedy, so the last " · id "
// in the line counts, even if the text before it contains another. The closing line feed is only
// looked at, not consumed, so it can also begin the match of a header on the very next line.
std::vector<std::string> idsOf(const std::string& text) {
  // std::regex works on bytes, so the middle dot stands as its UTF-8 bytes.
  static const std::regex header("(?:^|\n)\\[[^\n]* \u00B7 id ([^\n]*)\\](?=\n)");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), header);
       it != std::sregex_iterator(); ++it) {
    // Group 1 is the id alone, without the bracket.
    ids.push_back((*it)[1]);
  }
  return ids;
}
