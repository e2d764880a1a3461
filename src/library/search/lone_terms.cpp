#include "library/search/lone_terms.h"

#include "library/mcp_error.h"
#include "library/search/search_statements.h"
#include "library/sqlite/result_code.h"

namespace parlino {

bool LoneTerms::alone(const std::string& token) {
  if (unreadable_ || token.empty()) return false;
  if (const auto known = known_.find(token); known != known_.end()) return known->second;
  // The token and a zero byte sort after the token and before every longer
  // term that begins with it, so the seek lands on the first of those, if
  // there is one.
  std::string past = token;
  past.push_back('\0');
  const sqlite::Named values[] = {{":token", std::string_view(past)}};
  try {
    if (first_) {
      first_->rebind(values);
    } else if (connection_.execute(statements::termInstances) == SQLITE_OK) {
      first_ = connection_.prepare(statements::firstTermFrom, values);
    } else {
      unreadable_ = true;
      return false;
    }
    const bool lone =
        !first_->step() || !first_->bytes(statements::firstTermRow::kTerm).starts_with(token);
    first_->reset();
    known_.emplace(token, lone);
    return lone;
  } catch (const MCPError& error) {
    const int code = sqlite::primaryCode(error.sqliteCode());
    if (code == SQLITE_INTERRUPT || sqlite::isLock(code) || error.sqliteCode() == 0) throw;
    unreadable_ = true;
    return false;
  }
}

}  // namespace parlino
