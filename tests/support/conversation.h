#pragma once

#include <string>
#include <vector>

// Request lines that together call every tool, with usual, missing, mistyped
// and out-of-range arguments, and the protocol methods around them. Each line
// ends in a line feed and carries a distinct numeric id starting at `firstId`;
// every line is a request that gets exactly one answer.
std::vector<std::string> everyToolConversation(int firstId = 1);

// True when `text` is one of SQLite's own error messages (the text
// sqlite3_errstr gives for some result code).
bool isSqliteMessage(const std::string& text);
