/*
 * Checks whether the server could use the library its inputs lead to, and writes the findings as a
 * report of labelled lines. checkLibrary goes from the cheap tests to the costly ones: the path,
 * the file, opening it, then a diagnosis of what the tools need. A problem that rules the library
 * out ends the report with a verdict naming the cause and a remedy. The helpers above it word that
 * remedy from the rule that chose the path and from SQLite's message.
 */
#include "check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/library.h"
#include "tools/format.h"
#include "version.h"

namespace parlino {

namespace {

// Worded to stand in the middle of a sentence, as pointElsewhere uses it.
const std::string kTheFolder = "the folder that holds the Parlino app's library.sqlite";

// "/data/library.sqlite" gives "/data". A file directly under the root gives "/" and not an empty
// string, and a bare file name gives ".".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void addLine(std::string& report, std::string_view label, std::string_view value) {
  report += label;
  report += ':';
  // Lines the values up in one column: "File" gets 12 blanks, "Full-text index" gets one. The test
  // keeps the unsigned subtraction from wrapping round for a label longer than 16 characters.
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
  // The doubled name appears when the file itself was given as the folder, for instance
  // /data/library.sqlite. It is tested before the source, because the advice is the same for the
  // option and the variable.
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
  // Nothing was configured here, so the likely remedy is to let the app create its library.
  return "run the Parlino app once, so that it creates its library" + looked +
         "; if the library lies elsewhere, name its folder with --data-dir DIR or "
         "PARLINO_DATA_DIR.";
}

// The reason and the fix for a library operation that failed with `message`.
std::string failureVerdict(const std::string& tools, const std::string& message,
                           const LibraryLocation& location) {
  std::string verdict = tools + " would fail with \"" + message + "\". Fix: ";
  // The cause is recognised by the wording of the message, and the first match decides. A message
  // that fits none of the branches leads to the general advice at the end.
  if (message.find("file is not a database") != std::string::npos) {
    verdict +=
        location.path + " is not an SQLite database, or is damaged; " + pointElsewhere(location);
  } else if (message.find("readonly database") != std::string::npos ||
             message.find("unable to open") != std::string::npos) {
    verdict +=
        "to read a library in WAL mode SQLite must create library.sqlite-shm beside it, and "
        "this user cannot write " +
        folderOf(location.path) +
        ": run the server as the user who owns the library, or let this user write that "
        "folder.";
  } else if (message.find("no such table") != std::string::npos ||
             message.find("no such column") != std::string::npos) {
    verdict +=
        "the file is a database but not a complete Parlino library; " + pointElsewhere(location);
  } else if (message.find("locked") != std::string::npos) {
    verdict += "the Parlino app held a lock longer than the server waits; try again.";
  } else {
    verdict += "see Troubleshooting in the README.";
  }
  return verdict;
}

}  // namespace

CheckOutcome checkLibrary(const Inputs& inputs) {
  const LibraryLocation location = locateLibrary(inputs);
  CheckOutcome outcome;
  // A reference into the outcome, so the lines added below are already part of what is returned.
  std::string& report = outcome.report;
  report = "parlino-mcp " + std::string(serverVersion) + ": checking the library it would read\n";
  addLine(report, "Library", location.path);
  addLine(report, "Found by", foundBy(location.source));

  // Ends the report with the verdict and returns a copy of the outcome. It leaves usable alone;
  // only the last step of the function sets that to true.
  const auto fail = [&](const std::string& verdict) {
    addLine(report, "Verdict", "NOT USABLE: " + verdict);
    return outcome;
  };

  struct stat status {};
  if (stat(location.path.c_str(), &status) != 0) {
    // Saved at once, since building the strings below may change errno.
    const int error = errno;
    addLine(report, "File", std::string("not there (") + std::strerror(error) + ")");
    return fail("there is no library at " + location.path + ". Fix: " + pointElsewhere(location));
  }
  // Tested before access, which would succeed for a readable folder too.
  if (S_ISDIR(status.st_mode)) {
    addLine(report, "File", "a folder, not a file");
    return fail(location.path + " is a folder. Fix: " + pointElsewhere(location));
  }
  // Covers reading only. A folder that cannot be written, which matters in WAL mode, shows up
  // later as an error of the tools.
  if (access(location.path.c_str(), R_OK) != 0) {
    const int error = errno;
    addLine(report, "File",
            std::string("there, but this user cannot read it (") + std::strerror(error) + ")");
    return fail("this user cannot read " + location.path +
                ". Fix: run the server as the user who owns the library, or let this user "
                "read the file and its folder.");
  }
  // The cast gives one type to print, as the type of st_size differs between platforms.
  addLine(
      report, "File",
      "there and readable (" + std::to_string(static_cast<long long>(status.st_size)) + " bytes)");

  // An optional, so that the library can be constructed inside the try block and still be used
  // after it.
  std::optional<Library> library;
  try {
    library.emplace(location.path);
  } catch (const std::exception& error) {
    return fail(std::string(error.what()) + " Fix: see Troubleshooting in the README.");
  }
  const Diagnosis diagnosis = library->diagnose();

  // Gives the reading through show, or the reason it is lacking. show is called only when there is
  // a value, so the functions passed in need no test of their own. A failed reading does not end
  // the check.
  const auto orError = [](const auto& reading, const auto& show) {
    return reading.value ? show(*reading.value) : "not read (" + reading.error + ")";
  };
  addLine(report, "SQLite", diagnosis.sqliteVersion);
  addLine(report, "Journal mode",
          orError(diagnosis.journalMode, [](const std::string& mode) { return mode; }));
  addLine(report, "Dictations", orError(diagnosis.dictations, [](const DictationCounts& counts) {
            std::string text = std::to_string(counts.finished) + " finished / " +
                               std::to_string(counts.all) + " in all";
            // With no finished dictation there is no date to show, and the line ends after the
            // counts.
            if (counts.newestFinished) {
              text += "; the newest finished from " + isoFormatter(*counts.newestFinished);
            }
            return text;
          }));
  std::string fullText;
  // Two questions in turn: could the presence be read at all, and if so, is the index there. The
  // first must come first, because the second dereferences the optional.
  if (!diagnosis.fullTextIndexPresent.value) {
    fullText = "not read (" + diagnosis.fullTextIndexPresent.error + ")";
  } else if (!*diagnosis.fullTextIndexPresent.value) {
    fullText = "missing";
  } else if (diagnosis.searchError.empty()) {
    fullText = "present, answers a search";
  } else {
    fullText = "present, but a search fails (" + diagnosis.searchError + ")";
  }
  addLine(report, "Full-text index", fullText);
  addLine(report, "Dictionary", orError(diagnosis.dictionaryEntries, [](int64_t entries) {
            return std::to_string(entries) + (entries == 1 ? " entry" : " entries");
          }));

  // Tools that fail for the same reason are named together.
  const std::pair<const char*, const std::string*> tools[] = {
      {"search_dictations", &diagnosis.searchError},
      {"recent_dictations", &diagnosis.recentError},
      {"get_dictation", &diagnosis.byIdError},
      {"list_dictionary", &diagnosis.dictionaryError},
  };
  // The first failing tool in the list decides the verdict, and a tool that fails for another
  // reason is not mentioned in it. The verdict rests on these four errors alone, not on the
  // readings reported above.
  for (const auto& [tool, error] : tools) {
    if (error->empty()) continue;
    std::string failing;
    for (const auto& [other, otherError] : tools) {
      // The same message counts as the same reason. The tool matches itself as well, so the list
      // is never empty: if search and recent share an error, it reads "search_dictations,
      // recent_dictations".
      if (*otherError != *error) continue;
      if (!failing.empty()) failing += ", ";
      failing += other;
    }
    return fail(failureVerdict(failing, *error, location));
  }
  addLine(report, "Verdict", "OK: all four tools can read this library.");
  outcome.usable = true;
  return outcome;
}

}  // namespace parlino
