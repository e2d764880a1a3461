/*
 * Builds the report from the outside in: it locates the library, looks at the file with stat and
 * access, opens it, takes a diagnosis, then runs each tool's probe. A step relies on the ones
 * before it, so the first obstacle ends the check with a verdict. The helpers turn the rule that
 * chose the path and SQLite's result code into the sentence that says what to fix. Each return
 * from checkLibrary follows a Verdict line, and usable becomes true only on the last one.
 */
#include "front/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "front/location.h"
#include "library/diagnosis.h"
#include "library/library_handle.h"
#include "library/sqlite/result_code.h"
#include "tools/format.h"
#include "tools/tool_table.h"
#include "version.h"

namespace parlino {

namespace {

// Completes several sentences in pointElsewhere, so it has no capital letter and no full stop.
const std::string kTheFolder = "the folder that holds the Parlino app's library.sqlite";

// Gives "." for a path without a slash and keeps the slash of the root: "/library.sqlite" gives
// "/", while "/a/library.sqlite" gives "/a".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Values line up in one column: "File" gets 12 spaces after its colon and "Full-text index" gets
// 1, so both values start after 17 characters. The size test comes before the subtraction because
// size_t would wrap round for a label longer than 16.
void addLine(std::string& report, std::string_view label, std::string_view value) {
  report += label;
  report += ':';
  report.append(label.size() < 16 ? 16 - label.size() : 1, ' ');
  report += value;
  report += '\n';
}

std::string foundBy(LibrarySource source) {
  switch (source) {
    case LibrarySource::option:
      return "--data-dir on the command line";
    case LibrarySource::variable:
      return "PARLINO_DATA_DIR in the environment";
    case LibrarySource::userDefault:
      break;
  }
  return "the Parlino app's own location (neither --data-dir nor PARLINO_DATA_DIR is given)";
}

// How to point the server at the right library, for the rule that chose the
// wrong one.
std::string pointElsewhere(const LibraryLocation& location) {
  const std::string looked = " (it looked in " + folderOf(location.path) + ")";
  // Arises when the file itself was given as the folder: "--data-dir /x/library.sqlite" becomes
  // /x/library.sqlite/library.sqlite. It is tested before the source because this mistake has the
  // same remedy for the option and the variable.
  if (location.path.ends_with("/library.sqlite/library.sqlite")) {
    return "--data-dir and PARLINO_DATA_DIR name the folder, not the file: give " + kTheFolder +
           looked + ".";
  }
  switch (location.source) {
    case LibrarySource::option:
      return "give --data-dir " + kTheFolder + looked + ".";
    case LibrarySource::variable:
      return "set PARLINO_DATA_DIR to " + kTheFolder + looked +
             ", or unset it to use the app's own location.";
    case LibrarySource::userDefault:
      break;
  }
  return "run the Parlino app once, so that it creates its library" + looked +
         "; if the library lies elsewhere, name its folder with --data-dir DIR or "
         "PARLINO_DATA_DIR.";
}

// The argument continues "let this user", so it must begin with a bare verb, as in "write that
// folder".
std::string runAsOwner(const std::string& what) {
  return "run the server as the user who owns the library, or let this user " + what + ".";
}

// The reason and the fix for a library operation that failed, told by
// SQLite's result code; `fullTextIndex` says whether the library has one.
std::string failureVerdict(const std::string& tools, const MCPError& error,
                           const LibraryLocation& location, bool fullTextIndex) {
  const int code = error.sqliteCode();
  std::string verdict = tools + " would fail with \"" + error.what() + "\". Fix: ";
  // The first test that matches decides the advice. The two schema branches depend on this order:
  // the one for a missing index must come before the general one, which would otherwise take its
  // cases.
  if (sqlite::isNotADatabase(code)) {
    verdict +=
        location.path + " is not an SQLite database, or is damaged; " + pointElsewhere(location);
  } else if (sqlite::isCorrupt(code)) {
    verdict += location.path +
               " is damaged; let the Parlino app open it (it may repair or replace it), or put "
               "back a backup of the library.";
  } else if (sqlite::cannotUseWal(code)) {
    verdict +=
        "the app has changes in library.sqlite-wal, and to read them SQLite must create or open "
        "library.sqlite-shm in " +
        folderOf(location.path) + ", which this user cannot; " + runAsOwner("write that folder") +
        " Closing the app also works: it folds its changes into the library.";
  } else if (sqlite::isLock(code)) {
    verdict += "the Parlino app held a lock longer than the server waits; try again.";
  } else if (sqlite::isSchemaMismatch(code) && !fullTextIndex) {
    verdict +=
        "the library has no full-text index (dictations_fts), which the Parlino app "
        "keeps in its own library; " +
        pointElsewhere(location);
  } else if (sqlite::isSchemaMismatch(code)) {
    verdict +=
        "the file is a database but not a complete Parlino library; " + pointElsewhere(location);
  } else {
    verdict += "see Troubleshooting in the README.";
  }
  return verdict;
}

}  // namespace

CheckOutcome checkLibrary(const Inputs& inputs) {
  const LibraryLocation location = locateLibrary(inputs);
  CheckOutcome outcome;
  std::string& report = outcome.report;
  report = "parlino-mcp " + std::string(serverVersion) + ": checking the library it would read\n";
  addLine(report, "Library", location.path);
  addLine(report, "Found by", foundBy(location.source));

  // Adds the verdict and returns a copy of the outcome, whose usable is still false from its
  // initializer. Callers return its result at once, so a report gets a single verdict.
  const auto fail = [&](const std::string& verdict) {
    addLine(report, "Verdict", "NOT USABLE: " + verdict);
    return outcome;
  };

  struct stat status {};
  if (stat(location.path.c_str(), &status) != 0) {
    // Kept at once, since building the strings and calling strerror below may change errno.
    const int error = errno;
    if (error == EACCES) {
      // The file may well be there: what stops the look is a folder on the
      // way that this user may not enter.
      addLine(report, "File", std::string("cannot be looked at (") + std::strerror(error) + ")");
      return fail("this user may not enter " + folderOf(location.path) +
                  " (or a folder above it), so the library in it cannot be read. Fix: " +
                  runAsOwner("read and enter that folder"));
    }
    addLine(report, "File", std::string("not there (") + std::strerror(error) + ")");
    return fail("there is no library at " + location.path + ". Fix: " + pointElsewhere(location));
  }
  // stat follows symbolic links, so a link is judged by its target: one that leads to a regular
  // file passes both type checks.
  if (S_ISDIR(status.st_mode)) {
    addLine(report, "File", "a folder, not a file");
    return fail(location.path + " is a folder. Fix: " + pointElsewhere(location));
  }
  // Comes before any open because opening a FIFO for reading can wait without end for a writer.
  if (!S_ISREG(status.st_mode)) {
    addLine(report, "File", "not a regular file (a FIFO, socket or device)");
    return fail(location.path +
                " is not a regular file, so it is never opened. Fix: " + pointElsewhere(location));
  }
  // stat needs only the right to pass through the folders, so a file can be found and measured and
  // still not be readable.
  if (access(location.path.c_str(), R_OK) != 0) {
    const int error = errno;
    addLine(report, "File",
            std::string("there, but this user cannot read it (") + std::strerror(error) + ")");
    return fail("this user cannot read " + location.path +
                ". Fix: " + runAsOwner("read the file and its folder"));
  }
  addLine(
      report, "File",
      "there and readable (" + std::to_string(static_cast<long long>(status.st_size)) + " bytes)");
  // SQLite takes a zero-byte file for a valid empty database, so the size is tested here to name
  // the real cause rather than a missing table.
  if (status.st_size == 0) {
    return fail(location.path +
                " is empty (0 bytes), so none of the five tools can read it: the Parlino app "
                "has not written its library there, or a copy of it stopped short. Fix: " +
                pointElsewhere(location));
  }

  // Opened as the tools open it: the same checks of the file, the same
  // read-only fallback.
  LibraryHandle handle(location.path);
  // A pointer, because a reference would have to be bound inside the try block and could not be
  // used after it.
  Library* library = nullptr;
  try {
    library = &handle.open();
  } catch (const MCPError& error) {
    // Whether the index exists has not been looked at yet. Passing true keeps a schema mismatch
    // here from being blamed on a missing index.
    return fail(failureVerdict("every tool", error, location, true));
  }
  const Diagnosis diagnosis = diagnose(library->connection());

  // Each tool runs once, as a client's call would run it.
  const UserZone zone = userZone(inputs.timeZoneVariable);
  // Holds one slot per tool in table order, empty when the probe succeeded. The loops below use
  // one index for both lists, so each pass must add exactly one slot.
  std::vector<std::optional<MCPError>> failures;
  for (const Tool& tool : toolTable()) {
    try {
      tool.run(nlohmann::json::parse(tool.probeArguments), {*library, zone});
      // Reached only when run did not throw; otherwise the catch block adds the slot instead.
      failures.emplace_back();
    } catch (const MCPError& error) {
      failures.emplace_back(error);
    }
  }

  // Shows a reading that has a value through the given function and puts the reading's own error
  // in its place otherwise, so one failed reading does not cost the report its other lines.
  const auto orError = [](const auto& reading, const auto& show) {
    return reading.value ? show(*reading.value) : "not read (" + reading.error + ")";
  };
  addLine(report, "SQLite", diagnosis.sqliteVersion);
  addLine(report, "Journal mode",
          orError(diagnosis.journalMode, [](const std::string& mode) { return mode; }));
  addLine(report, "Dictations", orError(diagnosis.dictations, [](const DictationCounts& counts) {
            std::string text = std::to_string(counts.finished) + " finished / " +
                               std::to_string(counts.all) + " in all";
            if (counts.newestFinished) {
              text += "; the newest finished from " + isoFormatter(*counts.newestFinished);
            }
            return text;
          }));
  std::string fullText;
  const auto tools = toolTable();
  // Picks the result of the first tool that reads the full-text index. The fallback to front needs
  // a table with at least one tool.
  const auto searchFailure = [&]() -> const std::optional<MCPError>& {
    for (size_t i = 0; i < tools.size(); ++i) {
      if (tools[i].readsFullTextIndex) return failures[i];
    }
    return failures.front();
  }();
  // Two levels are tested: no value means the presence could not be determined, while a value of
  // false means the index is known to be missing. Only a present index is then judged by the
  // search probe.
  if (!diagnosis.fullTextIndexPresent.value) {
    fullText = "not read (" + diagnosis.fullTextIndexPresent.error + ")";
  } else if (!*diagnosis.fullTextIndexPresent.value) {
    fullText = "missing";
  } else if (!searchFailure) {
    fullText = "present, answers a search";
  } else {
    fullText = "present, but a search fails (" + std::string(searchFailure->what()) + ")";
  }
  addLine(report, "Full-text index", fullText);
  addLine(report, "Dictionary", orError(diagnosis.dictionaryEntries, [](int64_t entries) {
            return std::to_string(entries) + (entries == 1 ? " entry" : " entries");
          }));

  // Tools that fail for the same reason are named together.
  for (size_t i = 0; i < tools.size(); ++i) {
    // The first failing tool decides the verdict, and the inner loop gathers the tools with the
    // same message. If the first and third fail with one text and the second with another, the
    // verdict names the first and third.
    if (!failures[i]) continue;
    std::string failing;
    for (size_t j = 0; j < tools.size(); ++j) {
      // The string_view makes this compare the texts; two plain what() results would compare as
      // pointers.
      if (!failures[j] || std::string_view(failures[j]->what()) != failures[i]->what()) continue;
      if (!failing.empty()) failing += ", ";
      failing += tools[j].name;
    }
    return fail(failureVerdict(failing, *failures[i], location,
                               diagnosis.fullTextIndexPresent.value.value_or(true)));
  }
  addLine(report, "Verdict", "OK: all five tools can read this library.");
  outcome.usable = true;
  return outcome;
}

}  // namespace parlino
