#include "server/response.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

namespace parlino {

namespace {

using nlohmann::json;

// Writes every byte; false when the descriptor can no longer be written.
bool writeAll(int fd, iovec* parts, int count) {
  while (count > 0) {
    const ssize_t written = writev(fd, parts, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waitFor{fd, POLLOUT, 0};
        poll(&waitFor, 1, -1);
        continue;
      }
      return false;
    }
    auto remaining = static_cast<size_t>(written);
    while (count > 0 && remaining >= parts->iov_len) {
      remaining -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + remaining;
      parts->iov_len -= remaining;
    }
  }
  return true;
}

// The one place a message is serialized: a value that cannot be written gives
// nothing, and the message is dropped.
std::optional<std::string> serialized(const json& value) {
  try {
    return serialize(value);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// Writes one serialized message and its line feed.
void sendText(std::string& text) {
  // The message and its line feed leave in one system call, so a reader never
  // sees half a line.
  char lineFeed = '\n';
  iovec parts[2] = {{text.data(), text.size()}, {&lineFeed, 1}};
  // Once the client has stopped reading there is nobody left to answer. (A
  // closed pipe usually ends the process with SIGPIPE before this is reached.)
  if (!writeAll(STDOUT_FILENO, parts, 2)) std::_Exit(EXIT_FAILURE);
}

}  // namespace

std::string serialize(const json& message) {
  // nlohmann writes slashes as they are and non-ASCII text as UTF-8; the strict
  // handler refuses ill-formed text instead of writing it.
  return message.dump(-1, ' ', false, json::error_handler_t::strict);
}

void send(const json& message) {
  if (auto text = serialized(message)) sendText(*text);
}

// The envelope is written around the serialized parts rather than built as a
// tree and serialized again: every answer goes this way, and copying the result
// into a fresh object costs more than writing it. The members come in the
// order the JSON writer gives them (sorted), so the bytes are the same.
void replySerialized(const json& id, std::string_view result) {
  const auto idText = serialized(id);
  if (!idText) return;
  std::string text = R"({"id":)";
  text += *idText;
  text += R"(,"jsonrpc":"2.0","result":)";
  text += result;
  text += '}';
  sendText(text);
}

void reply(const json& id, const json& result) {
  if (const auto resultText = serialized(result)) replySerialized(id, *resultText);
}

void fail(const json& id, int64_t code, std::string_view message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void fail(const json& id, int64_t code, std::string_view message, const json& data) {
  send({{"jsonrpc", "2.0"},
        {"id", id},
        {"error", {{"code", code}, {"message", message}, {"data", data}}}});
}

void log(std::string_view message) {
  std::string line = "parlino-mcp: ";
  line += message;
  line += '\n';
  iovec part{line.data(), line.size()};
  // A diagnostic that cannot be written is not worth stopping for.
  (void)writeAll(STDERR_FILENO, &part, 1);
}

bool print(std::string_view text) {
  // writev only reads from the buffer it is given.
  iovec part{const_cast<char*>(text.data()), text.size()};
  return writeAll(STDOUT_FILENO, &part, 1);
}

}  // namespace parlino
