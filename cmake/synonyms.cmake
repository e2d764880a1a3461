# The synonym table closest matches read words of the same meaning from
# (src/library/search/synonyms.h), made at build time from a WordNet
# database (wordnet/synonym_table.h) when one is found: Debian's
# wordnet-base, Homebrew's wordnet, or the folder PARLINO_WORDNET_DIR names.
# Without one the build makes no table (synonym-table does nothing), and the
# server reads no synonyms.

include(GNUInstallDirs)

add_library(parlino_wordnet STATIC wordnet/synonym_table.cpp)
target_include_directories(parlino_wordnet PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/wordnet)
target_link_libraries(parlino_wordnet PRIVATE parlino_warnings)
add_executable(make-synonym-table EXCLUDE_FROM_ALL wordnet/make_synonym_table.cpp)
target_link_libraries(make-synonym-table PRIVATE parlino_wordnet parlino_warnings)

set(wordnet_places /usr/share/wordnet /usr/local/WordNet-3.0/dict)
if(APPLE)
  find_program(PARLINO_BREW brew)
  if(PARLINO_BREW)
    execute_process(COMMAND ${PARLINO_BREW} --prefix wordnet
      OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND IS_DIRECTORY "${prefix}")
      list(PREPEND wordnet_places "${prefix}/dict" "${prefix}/share/wordnet")
    endif()
  endif()
endif()
find_path(PARLINO_WORDNET_DIR NAMES data.noun PATHS ${wordnet_places} NO_DEFAULT_PATH
  DOC "WordNet's database folder (data.noun, index.noun, ...), for the synonym table")

if(PARLINO_WORDNET_DIR AND NOT EXISTS ${PARLINO_WORDNET_DIR}/data.noun)
  message(WARNING "PARLINO_WORDNET_DIR=${PARLINO_WORDNET_DIR} holds no WordNet database "
    "(data.noun): no synonym table")
  unset(PARLINO_SYNONYM_TABLE)
elseif(PARLINO_WORDNET_DIR)
  message(STATUS "Synonym table from WordNet: ${PARLINO_WORDNET_DIR}")
  # Where the program in the build tree finds it (front/synonym_location.h).
  set(PARLINO_SYNONYM_TABLE ${CMAKE_CURRENT_BINARY_DIR}/share/parlino-mcp/synonyms.tsv)
  set(wordnet_files)
  foreach(part IN ITEMS noun adj)
    list(APPEND wordnet_files ${PARLINO_WORDNET_DIR}/index.${part} ${PARLINO_WORDNET_DIR}/data.${part})
  endforeach()
  # Read where they are: the senses' counts and the irregular forms.
  foreach(file IN ITEMS cntlist.rev noun.exc adj.exc)
    if(EXISTS ${PARLINO_WORDNET_DIR}/${file})
      list(APPEND wordnet_files ${PARLINO_WORDNET_DIR}/${file})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${PARLINO_SYNONYM_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/share/parlino-mcp
    COMMAND make-synonym-table ${PARLINO_WORDNET_DIR} ${PARLINO_SYNONYM_TABLE}
    DEPENDS make-synonym-table ${wordnet_files}
    COMMENT "Making the synonym table from WordNet"
    VERBATIM)
  add_custom_target(synonym-table ALL DEPENDS ${PARLINO_SYNONYM_TABLE})
  install(FILES ${PARLINO_SYNONYM_TABLE} DESTINATION ${CMAKE_INSTALL_DATADIR}/parlino-mcp)
else()
  message(STATUS "No WordNet found (Debian: wordnet-base, Homebrew: wordnet): no synonym table")
  unset(PARLINO_SYNONYM_TABLE)
endif()
# Without WordNet the target makes nothing, so that a build asking for the
# table (scripts/package) need not know whether there is one.
if(NOT TARGET synonym-table)
  add_custom_target(synonym-table)
endif()
