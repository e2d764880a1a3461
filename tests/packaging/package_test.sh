#!/usr/bin/env bash
# Makes the Debian package from the build, as scripts/package does, and
# checks its metadata, its contents and the binary inside it.
# Arguments: the cpack program, the build directory, the source directory,
# the project's version. Exit status 77 (skipped) without Debian's tools.
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4

command -v dpkg-deb >/dev/null || {
  echo "dpkg-deb is missing: no Debian package can be checked"
  exit 77
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$tmp/cpack.log")"
shopt -s nullglob
debs=("$tmp"/*.deb)
[[ ${#debs[@]} == 1 ]] || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
[[ $(basename "$deb") == "parlino-mcp_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "unexpected file name $(basename "$deb")"

dpkg-deb -I "$deb" >"$tmp/info" || fail "dpkg-deb cannot read the package"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == parlino-mcp ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
[[ -z $(field Homepage) ]] || fail "a Homepage was set: $(field Homepage)"
depends=$(field Depends)
[[ $depends == *libsqlite3-0* ]] || fail "Depends lacks libsqlite3: $depends"
[[ $depends == *libicu* ]] || fail "Depends lacks libicu: $depends"
[[ $depends != *-dev* ]] || fail "Depends names a development package: $depends"

dpkg-deb -c "$deb" >"$tmp/contents"
for entry in \
  "-rwxr-xr-x root/root .* ./usr/bin/parlino-mcp$" \
  "-rw-r--r-- root/root .* ./usr/share/man/man1/parlino-mcp.1.gz$" \
  "-rw-r--r-- root/root .* ./usr/share/doc/parlino-mcp/copyright$" \
  "-rw-r--r-- root/root .* ./usr/share/doc/parlino-mcp/README.md$"; do
  grep -q -- "^$entry" "$tmp/contents" || fail "no entry like '$entry' in:"$'\n'"$(cat "$tmp/contents")"
done

# What the package would put on a machine works there.
dpkg-deb -x "$deb" "$tmp/root"
[[ $("$tmp/root/usr/bin/parlino-mcp" --version </dev/null) == "parlino-mcp $version" ]] ||
  fail "the packaged binary does not answer --version"
copyright=$tmp/root/usr/share/doc/parlino-mcp/copyright
diff <(tail -n +3 "$copyright" | head -n "$(wc -l <"$source/LICENSE")") "$source/LICENSE" ||
  fail "the packaged copyright differs from LICENSE"
# The synonym table, where the build made one, with WordNet's license.
if [[ -f $build/share/parlino-mcp/synonyms.tsv ]]; then
  cmp -s "$tmp/root/usr/share/parlino-mcp/synonyms.tsv" "$build/share/parlino-mcp/synonyms.tsv" ||
    fail "the package lacks the synonym table"
  grep -qF "$(tail -n 1 "$source/wordnet/LICENSE")" "$copyright" ||
    fail "the packaged copyright lacks WordNet's license"
fi
gzip -t "$tmp/root/usr/share/man/man1/parlino-mcp.1.gz" || fail "the manual page is not gzip"
# The manual page and --check send people to the README's troubleshooting.
cmp -s "$tmp/root/usr/share/doc/parlino-mcp/README.md" "$source/README.md" ||
  fail "the packaged README differs from README.md"
zcat "$tmp/root/usr/share/man/man1/parlino-mcp.1.gz" | grep -q '/usr/share/doc/parlino\\-mcp/README.md' ||
  fail "the manual page does not say where the README is"

cat "$tmp/info"
