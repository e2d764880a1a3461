/*
 * Checks which library file libraryPath() picks from a set of inputs, by running one test body
 * over a table of rows. A row holds the command line, the environment values, the working
 * directory and the platform, beside the path they must lead to; the body copies them into an
 * Inputs and compares the result as text. No row sets a real environment variable, so the results
 * don't hang on the machine's own settings, and the macOS rows run on other systems too. A new
 * rule needs only a new row.
 */
#include "front/location.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace parlino;

namespace {

using Arguments = std::vector<std::string>;
// Stands for a variable that is absent, which a row must be able to tell from one that is set but
// empty: EmptyVariableCountsAsUnset passes "" to show that both lead to the default.
constexpr std::nullopt_t unset = std::nullopt;

// Rows fill this by position, and the three optional strings in the middle share one type, so two
// swapped values still compile and only show as a wrong path. The platform stands last because it
// has a default: rows that leave it out follow the XDG rules.
struct Location {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits and underscores.
  const char* name;
  Arguments arguments;  // after the program's own path
  // Names the data folder itself, so /env gives /env/library.sqlite, with no ParlinoNative folder
  // in between as there is under the next two.
  std::optional<std::string> dataDirVariable;
  // Counts only when absolute, and not at all on macOS: both "data" and "" fall through to the
  // home directory.
  std::optional<std::string> xdgDataHome;
  // A relative value is treated like a missing one. If nothing earlier in the order decides, the
  // path is then /work/ParlinoNative/library.sqlite.
  std::optional<std::string> home;
  // Goes before a relative folder from the command line or the variable. At the root no slash is
  // doubled: "/" with "notes" gives /notes/library.sqlite.
  std::string workingDirectory;
  // The whole expected path, file name included. It is compared character by character, so
  // /a/../b/./c must keep its dots.
  std::string path;
  Platform platform = Platform::xdg;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Location. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const Location& location, std::ostream* out) {
  *out << location.name;
}

// Holds no state; it only ties the test body to the row type, so that each row runs and fails as a
// test of its own.
class LibraryPath : public testing::TestWithParam<Location> {};

TEST_P(LibraryPath, FollowsCommandLineThenEnvironmentThenDefault) {
  const Location& c = GetParam();
  Inputs inputs;
  // The list mirrors argv, where the program comes first. Rows leave it out, so it is put in here
  // ahead of their words.
  inputs.arguments = {"/usr/bin/parlino-mcp"};
  inputs.arguments.insert(inputs.arguments.end(), c.arguments.begin(), c.arguments.end());
  inputs.dataDirVariable = c.dataDirVariable;
  inputs.xdgDataHome = c.xdgDataHome;
  inputs.home = c.home;
  inputs.workingDirectory = c.workingDirectory;
  // Taken from the row, not from the build, which is what lets both sets of rules be checked on
  // one system.
  inputs.platform = c.platform;
  // In DataDirLastFallsToVariable the lone --data-dir has no word after it and is passed over, so
  // /env from the variable gives /env/library.sqlite. With the variable unset too, the same
  // command line gives kDefault.
  EXPECT_EQ(libraryPath(inputs), c.path);
}

// The result for HOME=/home/u when XDG_DATA_HOME is unset, empty or relative. It must stay above
// the table, which copies it: objects in one file are initialised from top to bottom.
const std::string kDefault = "/home/u/.local/share/ParlinoNative/library.sqlite";
// The same for HOME=/Users/u on macOS, with or without a slash at its end.
const std::string kMacDefault = "/Users/u/Library/Application Support/ParlinoNative/library.sqlite";

// Where a row does not care, HOME is /home/u, the working directory /work and
// nothing else is set.
const std::vector<Location> kLocations = {
    // The command line.
    Location{"DataDir",
             {"--data-dir", "/data"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/data/library.sqlite"},
    Location{"DataDirTrailingSlash",
             {"--data-dir", "/data/"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/data/library.sqlite"},
    Location{
        "DataDirRoot", {"--data-dir", "/"}, unset, unset, "/home/u", "/work", "/library.sqlite"},
    Location{"FirstDataDirCounts",
             {"--data-dir", "a", "--data-dir", "b"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/work/a/library.sqlite"},
    Location{"DataDirAfterOtherArguments",
             {"-v", "x", "--data-dir", "/d"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/d/library.sqlite"},
    Location{"DataDirValueMayLookLikeAnOption",
             {"--data-dir", "--data-dir"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/work/--data-dir/library.sqlite"},
    Location{"DataDirLastFallsToVariable",
             {"--data-dir"},
             "/env",
             unset,
             "/home/u",
             "/work",
             "/env/library.sqlite"},
    Location{
        "DataDirLastFallsToDefault", {"--data-dir"}, unset, unset, "/home/u", "/work", kDefault},
    Location{"DataDirLastIgnoresEarlierWords",
             {"/x", "--data-dir"},
             unset,
             unset,
             "/home/u",
             "/work",
             kDefault},
    Location{"EqualsFormIsNotAnOption",
             {"--data-dir=/x"},
             "/env",
             unset,
             "/home/u",
             "/work",
             "/env/library.sqlite"},
    Location{
        "EqualsFormWithoutVariable", {"--data-dir=/x"}, unset, unset, "/home/u", "/work", kDefault},
    Location{
        "OptionIsCaseSensitive", {"--Data-Dir", "/x"}, unset, unset, "/home/u", "/work", kDefault},
    Location{"CommandLineBeatsVariable",
             {"--data-dir", "/a"},
             "/b",
             unset,
             "/home/u",
             "/work",
             "/a/library.sqlite"},
    Location{"RelativeDataDir",
             {"--data-dir", "notes"},
             unset,
             unset,
             "/home/u",
             "/home/u",
             "/home/u/notes/library.sqlite"},
    Location{"RelativeDataDirFromRoot",
             {"--data-dir", "notes"},
             unset,
             unset,
             "/home/u",
             "/",
             "/notes/library.sqlite"},
    Location{"EmptyDataDirIsTheWorkingDirectory",
             {"--data-dir", ""},
             "/env",
             unset,
             "/home/u",
             "/work",
             "/work/library.sqlite"},
    Location{"TildeIsNotExpanded",
             {"--data-dir", "~/x"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/work/~/x/library.sqlite"},
    Location{"NoOtherNormalisation",
             {"--data-dir", "/a/../b/./c"},
             unset,
             unset,
             "/home/u",
             "/work",
             "/a/../b/./c/library.sqlite"},
    // The environment.
    Location{"Variable", {}, "/env", unset, "/home/u", "/work", "/env/library.sqlite"},
    Location{
        "VariableTrailingSlash", {}, "/env/", unset, "/home/u", "/work", "/env/library.sqlite"},
    Location{"RelativeVariable", {}, "rel", unset, "/home/u", "/work", "/work/rel/library.sqlite"},
    Location{"EmptyVariableCountsAsUnset", {}, "", unset, "/home/u", "/work", kDefault},
    Location{"VariableBeatsDefault", {}, "/env", "/xdg", "/home/u", "/work", "/env/library.sqlite"},
    // The default on macOS: ~/Library/Application Support, whatever
    // XDG_DATA_HOME says; --data-dir and PARLINO_DATA_DIR come first there too.
    Location{"MacDefault", {}, unset, unset, "/Users/u", "/work", kMacDefault, Platform::macos},
    Location{"MacHomeTrailingSlash",
             {},
             unset,
             unset,
             "/Users/u/",
             "/work",
             kMacDefault,
             Platform::macos},
    Location{"MacIgnoresXdgDataHome",
             {},
             unset,
             "/xdg",
             "/Users/u",
             "/work",
             kMacDefault,
             Platform::macos},
    Location{"MacHomeWithSpace",
             {},
             unset,
             unset,
             "/Users/A B",
             "/work",
             "/Users/A B/Library/Application Support/ParlinoNative/library.sqlite",
             Platform::macos},
    Location{"MacNoHomeDespiteXdgDataHome",
             {},
             unset,
             "/xdg",
             unset,
             "/work",
             "/work/ParlinoNative/library.sqlite",
             Platform::macos},
    Location{"MacRelativeHomeIsNoHome",
             {},
             unset,
             unset,
             "u",
             "/work",
             "/work/ParlinoNative/library.sqlite",
             Platform::macos},
    Location{"MacDataDir",
             {"--data-dir", "/data"},
             unset,
             unset,
             "/Users/u",
             "/work",
             "/data/library.sqlite",
             Platform::macos},
    Location{"MacVariable",
             {},
             "/env",
             unset,
             "/Users/u",
             "/work",
             "/env/library.sqlite",
             Platform::macos},
    // The default: $XDG_DATA_HOME when absolute, else ~/.local/share.
    Location{"Default", {}, unset, unset, "/home/u", "/work", kDefault},
    Location{"DefaultHomeTrailingSlash", {}, unset, unset, "/home/u/", "/work", kDefault},
    Location{"DefaultHomeIsRoot",
             {},
             unset,
             unset,
             "/",
             "/work",
             "/.local/share/ParlinoNative/library.sqlite"},
    Location{
        "XdgDataHome", {}, unset, "/xdg", "/home/u", "/work", "/xdg/ParlinoNative/library.sqlite"},
    Location{"XdgDataHomeTrailingSlash",
             {},
             unset,
             "/xdg/",
             "/home/u",
             "/work",
             "/xdg/ParlinoNative/library.sqlite"},
    Location{"EmptyXdgDataHomeCountsAsUnset", {}, unset, "", "/home/u", "/work", kDefault},
    Location{"RelativeXdgDataHomeCountsAsUnset", {}, unset, "data", "/home/u", "/work", kDefault},
    Location{"XdgDataHomeWithoutHome",
             {},
             unset,
             "/xdg",
             unset,
             "/work",
             "/xdg/ParlinoNative/library.sqlite"},
    // Without any home the path is taken in the working directory.
    Location{"NoHome", {}, unset, unset, unset, "/work", "/work/ParlinoNative/library.sqlite"},
    Location{"RelativeHomeIsNoHome",
             {},
             unset,
             unset,
             "u",
             "/work",
             "/work/ParlinoNative/library.sqlite"},
};

// The function names each test after its row instead of its index, as in
// Rules/LibraryPath.FollowsCommandLineThenEnvironmentThenDefault/DataDir, so a filter keeps
// working when rows are moved.
INSTANTIATE_TEST_SUITE_P(Rules, LibraryPath, testing::ValuesIn(kLocations),
                         [](const auto& location) { return std::string(location.param.name); });

}  // namespace
