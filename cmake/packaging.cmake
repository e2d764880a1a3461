# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack --preset release`, or scripts/package).

include(GNUInstallDirs)

set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The manual page carries the version from project(); everything else in it is
# written by hand.
configure_file(man/parlino-mcp.1.in ${generated}/parlino-mcp.1 @ONLY)

# Debian wants the license at share/doc/<package>/copyright; it is the LICENSE
# file under a line saying what it covers, so the two cannot drift apart.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE license_text)
# The synonym table is made from WordNet, whose license asks that its notice
# go with every copy.
set(wordnet_notice "")
if(PARLINO_SYNONYM_TABLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS wordnet/LICENSE)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/wordnet/LICENSE wordnet_license)
  set(wordnet_notice "\nshare/parlino-mcp/synonyms.tsv is made from WordNet 3.0 and is distributed under WordNet's license:\n\n${wordnet_license}")
endif()
file(CONFIGURE OUTPUT ${generated}/copyright
  CONTENT "parlino-mcp is distributed under the following license, the LICENSE file of its sources.\n\n${license_text}${wordnet_notice}"
  @ONLY)

install(TARGETS parlino-mcp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/parlino-mcp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README is the manual for registering the server with each client, and
# the verdicts of --check send people to its troubleshooting table. Kept
# uncompressed, so that the path the manual page gives opens as it stands.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlino-mcp)
# A placeholder address under the reserved .invalid domain: the package has no
# public contact yet.
set(CPACK_PACKAGE_CONTACT "parlino-mcp developers <maintainers@parlino-mcp.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "MCP server giving an AI assistant read-only access to Parlino dictations")
# Debian shows the long description as it stands, so it is wrapped here.
set(CPACK_PACKAGE_DESCRIPTION [[
parlino-mcp lets an AI assistant search and read the voice dictations that
the Parlino desktop app keeps in its SQLite library, and its personal
dictionary, without ever writing to them. An MCP client starts it and talks
to it over standard input and output (JSON-RPC 2.0, one message per line).]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The dependencies are the shared libraries the binary links, with the
# versions dpkg-shlibdeps reads from them (it needs the `file` tool too).
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_TOOL file)
if(DPKG_SHLIBDEPS AND FILE_TOOL)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Debian 12's names for what the binary links.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libsqlite3-0, libicu72")
endif()
# Debian keeps manual pages gzipped; only the copy staged for the package is
# compressed, so a plain `cmake --install` keeps the readable file.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/compress_man_pages.cmake)

include(CPack)
