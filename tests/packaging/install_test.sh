#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `cmake --install` does for a
# user, and talks MCP with the installed binary.
# Arguments: the cmake program, the build directory, the source directory,
# the project's version.
set -euo pipefail
cmake=$1 build=$2 source=$3 version=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

bin=$prefix/bin/parlino-mcp
page=$prefix/share/man/man1/parlino-mcp.1
copyright=$prefix/share/doc/parlino-mcp/copyright
[[ -x $bin ]] || fail "bin/parlino-mcp is not installed"
[[ -f $page ]] || fail "share/man/man1/parlino-mcp.1 is not installed"
[[ -f $copyright ]] || fail "share/doc/parlino-mcp/copyright is not installed"
cmp -s "$prefix/share/doc/parlino-mcp/README.md" "$source/README.md" ||
  fail "share/doc/parlino-mcp/README.md is not the README"

# The copyright file is the LICENSE under one line that says so; with the
# synonym table, WordNet's license follows.
table=$prefix/share/parlino-mcp/synonyms.tsv
diff <(tail -n +3 "$copyright" | head -n "$(wc -l <"$source/LICENSE")") "$source/LICENSE" ||
  fail "copyright differs from LICENSE"
if [[ -f $build/share/parlino-mcp/synonyms.tsv ]]; then
  cmp -s "$table" "$build/share/parlino-mcp/synonyms.tsv" || fail "the synonym table is not installed"
  grep -qF "$(tail -n 1 "$source/wordnet/LICENSE")" "$copyright" || fail "copyright lacks WordNet's license"
else
  [[ ! -e $table ]] || fail "a synonym table was installed that the build did not make"
  [[ $(wc -l <"$copyright") == $(($(wc -l <"$source/LICENSE") + 2)) ]] ||
    fail "copyright holds more than LICENSE"
fi

# The page carries the build's version and renders without a roff warning.
grep -q "\"parlino\\\\-mcp $version\"" "$page" || fail "the manual page does not name version $version"
if command -v man >/dev/null; then
  # The C locale always exists, so man has nothing to say about it.
  LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$tmp/page.txt" 2>"$tmp/page.err"
  [[ ! -s $tmp/page.err ]] || fail "man warns: $(cat "$tmp/page.err")"
  grep -q "search_dictations" "$tmp/page.txt" || fail "the rendered page lacks the tools"
fi

# A short MCP exchange: the handshake, the client's notification (no answer)
# and a ping.
requests='{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"install-test","version":"1"}}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":1,"method":"ping"}'
expected='{"id":0,"jsonrpc":"2.0","result":{"capabilities":{"completions":{},"resources":{"listChanged":false},"tools":{"listChanged":false}},"instructions":"Read-only access to the user'"'"'s Parlino dictations (what they said by voice, cleaned up). Search before guessing.","protocolVersion":"2025-06-18","serverInfo":{"name":"parlino","title":"Parlino dictations","version":"'$version'"}}}
{"id":1,"jsonrpc":"2.0","result":{}}'
answers=$(PARLINO_DATA_DIR="$tmp/library" "$bin" <<<"$requests" 2>"$tmp/err") ||
  fail "the installed server exited with status $?"
[[ $answers == "$expected" ]] || fail "unexpected answers:"$'\n'"$answers"
[[ $(cat "$tmp/err") == "parlino-mcp: ready (library: $tmp/library/library.sqlite)" ]] ||
  fail "unexpected standard error: $(cat "$tmp/err")"

[[ $("$bin" --version </dev/null) == "parlino-mcp $version" ]] || fail "--version"
# Output that cannot be written is a failure, not a silent success.
status=0
"$bin" --version >/dev/full 2>"$tmp/err" || status=$?
[[ $status == 1 ]] || fail "--version into a full device exited with status $status"
[[ $(cat "$tmp/err") == "parlino-mcp: could not write to standard output" ]] ||
  fail "--version into a full device said: $(cat "$tmp/err")"

echo "installed and answered from $prefix"
