/*
 * Turns a dictation's id into its URI and back. Writing escapes bytes outside the unreserved set;
 * reading strips scheme and host, then decodes the rest byte by byte and gives up at the first
 * character that cannot stand there. The reader accepts more spellings than the writer makes, so
 * different URIs can name one id.
 */
#include "tools/resource_uri.h"

#include "text/utf8.h"

namespace parlino {

namespace {

constexpr std::string_view kScheme = "parlino://";
constexpr std::string_view kHost = "dictation/";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// What a path segment may hold unencoded beside the unreserved characters.
bool isSegmentDelimiter(unsigned char c) {
  return std::string_view("!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether `text` begins with `prefix`, ASCII letters in any case.
bool startsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only `text` is folded, so `prefix` must be given in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string dictationUri(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri(kScheme);
  uri += kHost;
  for (const char c : id) {
    // Unsigned, as a negative char would shift to a negative index into kHex; "é" is the bytes C3
    // A9 and becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

std::optional<std::string> dictationIdOf(std::string_view uri) {
  if (!startsWithAnyCase(uri, kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  if (!startsWithAnyCase(uri, kHost)) return std::nullopt;
  uri.remove_prefix(kHost.size());
  std::string id;
  for (size_t i = 0; i < uri.size(); ++i) {
    const auto c = static_cast<unsigned char>(uri[i]);
    if (c == '%') {
      // Both digits must lie inside the text: "%4" at the very end gives -1, which also keeps the
      // next line from reading past it.
      const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
      const int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, a slash, so an id may hold one although a bare slash is
      // refused.
      id += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (isUnreserved(c) || isSegmentDelimiter(c) || c >= 0x80) {
      id += static_cast<char>(c);
    } else {
      // "/", "?" and "#" would make it another shape of URI; blanks, quotes,
      // brackets and control characters are no part of one.
      return std::nullopt;
    }
  }
  // Checked after decoding, since escapes can spell any byte: "%FF" passes the loop but is not
  // UTF-8.
  if (id.empty() || !isValidUtf8(id)) return std::nullopt;
  return id;
}

}  // namespace parlino
