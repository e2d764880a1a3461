#pragma once

// Each tool's name, written once: the table of tools and the texts that send
// the assistant to another tool are built from these.
#define PARLINO_SEARCH_DICTATIONS "search_dictations"
#define PARLINO_RECENT_DICTATIONS "recent_dictations"
#define PARLINO_GET_DICTATION "get_dictation"
#define PARLINO_LIST_DICTIONARY "list_dictionary"
#define PARLINO_DICTATION_OVERVIEW "dictation_overview"
