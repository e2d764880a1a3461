#pragma once

#include <string>

#include "random.h"

// Dictation-like notes, messages and reminders for the generated library:
// templates filled with people, places, companies, projects, days, times,
// amounts and the apps a person dictates into. Meetings, budgets and
// projects come up again and again, as they do in a working person's notes.
namespace parlino {

// One note.
std::string note(Random& random);

// Expands every template once; throws std::runtime_error on a slot with no
// values, so a typo fails the generator at once instead of after an hour.
void checkNoteTemplates();

}  // namespace parlino
