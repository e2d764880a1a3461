#pragma once

// Where the build put the server and where the fixtures are. Defined in a
// file the build generates, so that no other test file's compilation depends
// on the checkout's location (ccache reuses them in a fresh clone).
extern const char* const kServerBinaryPath;
extern const char* const kFixturesDirectory;
// The checkout's root, where README.md and man/ lie.
extern const char* const kSourceDirectory;
// The node program the build found, or the empty text when it found none.
extern const char* const kNodeProgram;
