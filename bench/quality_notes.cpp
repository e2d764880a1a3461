/*
 * Writes short invented notes by picking a sentence template and filling its slots with random
 * values. A note starts in note, which hands a template to expand; expand copies the plain text
 * and asks fill for a value at each slot. Word lists are searched first, then the slots whose
 * values are computed, such as times, sums and invoice numbers. The tables are constant, so the
 * state carried from one note to the next is the caller's Random, which the draws move on. A slot
 * name that fill doesn't know ends in an exception, and checkNoteTemplates brings that out before
 * a library is begun.
 */
#include "quality_notes.h"

#include <cstdio>
#include <span>
#include <stdexcept>
#include <string_view>

namespace parlino {

namespace {

// A slot is written {name}; each use of a slot draws again.
constexpr const char* kTemplates[] = {
    "Meeting with {person} from {company} on {day} at {time} about the {topic}.",
    "Reminder: call {person} about the {topic} before {day}.",
    "Email {person}: the {topic} budget is at {amount}, can we get sign-off by {day}?",
    "Note for the {project} project: {person} owns the {topic}, next check-in {day} at {time}.",
    "Pick up {grocery}, {grocery} and {grocery} on the way home.",
    "Text {person}: running {n} minutes late, see you at {place}.",
    "Book a table at {restaurant} for {n} on {day} at {time}.",
    "Standup moves to {time} tomorrow, please update the {project} board before the meeting.",
    "Follow up with {company} about invoice {invoice}, it was due on the {date}.",
    "Ideas for the {topic}: {idea}, {idea}, and maybe {idea}.",
    "{person} says the {project} launch slips to {month}. I need to tell {person} before the "
    "budget meeting.",
    "Budget review for {project}: we have spent {amount} of {amount}, and the {topic} is over by "
    "{amount}.",
    "Remind me to renew the {renewable} before the {date} of {month}.",
    "Flight to {city} on {day}, hotel near {place}, first meeting at {time}.",
    "Reply to {person}: thanks for the notes on the {topic}, I'll send a new version on {day}.",
    "{appointment} moved to {day} at {time}.",
    "Weekly report: {project} is on track, {project} is blocked on the {topic}, and we are hiring "
    "{n} more people.",
    "Call {family} about {familyTopic} this weekend.",
    "Ask {person} for the {document} for the {company} account.",
    "Pay the {bill} bill, {price} due on the {date}.",
    "Retro notes: the {topic} went well, the {topic} did not, action item for {person}.",
    "Interview with {person} for the {role} role on {day} at {time}, ask about the {topic}.",
    "Send the slides for the {topic} talk to {person} by {day}.",
    "{person}'s birthday is on {day}, bring {gift}.",
    "Project {project}: kickoff meeting {day}, budget {amount}, owner {person}.",
    "Update the {document} with the numbers from {month} and share it in {app}.",
    "Can we move our one on one to {day}? Something came up with the {company} proposal.",
    "Don't forget the {topic} meeting at {time} in room {room}.",
    "To do: {errand}, {errand}, {errand}.",
    "Thoughts after the meeting with {company}: they liked the {topic} but the budget is tight, "
    "maybe {amount}.",
    "Message {person} on {app} that the {project} demo is ready.",
    "Proposal for {company}: {topic} and {topic}, around {amount} for {n} weeks.",
    "Note to self: the {topic} numbers in the {document} are wrong, check with {person}.",
    "Grocery list: {grocery}, {grocery}, {grocery}, {grocery}.",
    "The {project} newsletter draft is late, {person} needs it by {day}.",
    "Recipe idea: {dish} with {grocery} and {grocery}, ask {family} how long it bakes.",
    "{person} is out on {day}, so the {topic} review moves to next week.",
    "Schedule a call with {person} and {person} about the {project} project budget.",
    "Quick update for {person}: the {topic} is done, the {topic} needs another day.",
    "Dinner at {restaurant} with {person} and {person} on {day}.",
    "Pack for {city}: charger, passport, {item}, {item}.",
    "Write down the decisions on the {topic} from today's meeting and send them to the team.",
    "Customer call with {company}: they asked about the {topic} and the {topic}, follow up on "
    "{day}.",
    "Hotfix {version} for {project} is out, thanks {person}!",
    "Parents evening for {kid} at school on {day} at {time}.",
    "Plan for the weekend: {errand}, then {leisure} with {family}.",
    "What was the name of the {thing} {person} recommended? Ask again on {day}.",
    "Gym at {time}, then {errand}.",
    "Sounds good, thanks {person}!",
    "On my way, see you at {place}.",
    "Can't make it {day}, sorry. Can we do {day} instead?",
    "The {project} project needs a decision on the {topic} before the budget meeting on {day}.",
    "Agenda for the {project} meeting: {topic}, {topic}, budget, any other business.",
    "{company} wants a quote for the {topic} by {day}; ask {person} about the numbers.",
    "Expense report for {city}: train {price}, hotel {price}, dinners {price}.",
};

// Some names hold accented letters, which take more than one byte in UTF-8, so the byte length of
// a note can be greater than its number of characters.
constexpr const char* kPeople[] = {
    "Priya",  "Marta", "Jonas", "Lena",   "Wei",    "Sam",    "Rosa",  "Tom",   "Grace",   "Fatima",
    "Carlos", "Sofia", "Nora",  "Kenji",  "Aiko",   "Daniel", "Rahul", "Jun",   "Maria",   "Ahmed",
    "Olivia", "Lucas", "Chen",  "Hannah", "Mateo",  "Ingrid", "Yusuf", "Emma",  "Pedro",   "Chloe",
    "Ravi",   "Anna",  "Ben",   "Kofi",   "Zoe",    "Viktor", "Leila", "Sarah", "Michael", "David",
    "Julia",  "Omar",  "Elif",  "Max",    "Isabel", "Tariq",  "Freya", "Nils",  "Dana",    "Felix",
    "Björn",  "Zoë",   "José",  "Renée",  "Søren",
};
constexpr const char* kCompanies[] = {
    "Acme",     "Initech",  "Globex",    "Umbrella", "Vandelay",        "Hooli",
    "Soylent",  "Wonka",    "Cyberdyne", "Tyrell",   "Northwind",       "Contoso",
    "Fabrikam", "Nakatomi", "Stark",     "Oscorp",   "Massive Dynamic",
};
constexpr const char* kCities[] = {
    "Berlin",    "Lisbon",  "Porto",  "Utrecht",   "Copenhagen", "Zürich",
    "Chicago",   "Toronto", "Madrid", "Vienna",    "München",    "Kraków",
    "São Paulo", "Dublin",  "Oslo",   "Amsterdam", "London",     "Boston",
};
constexpr const char* kProjects[] = {
    "Atlas",  "Orion",  "Falcon", "Phoenix", "Mercury", "Nova",
    "Apollo", "Zephyr", "Titan",  "Aurora",  "Helix",   "Beacon",
};
// Values have no article, because templates write "the {topic}" themselves or use the topic bare,
// as in an agenda.
constexpr const char* kTopics[] = {
    "budget",           "roadmap",
    "pricing page",     "onboarding flow",
    "hiring plan",      "marketing campaign",
    "quarterly report", "launch plan",
    "contract",         "database migration",
    "website redesign", "newsletter",
    "customer survey",  "sales forecast",
    "mobile app",       "search feature",
    "billing system",   "support backlog",
    "security audit",   "annual review",
    "team offsite",     "press release",
    "data pipeline",    "API docs",
    "partner program",  "invoice process",
    "holiday schedule", "office move",
    "training plan",    "release notes",
    "dashboard",        "checkout flow",
    "brand guidelines", "product demo",
    "user research",    "sprint planning",
    "vendor contract",  "performance review",
    "cost report",      "social media plan",
};
// Values have no preposition: the templates put "on", "by", "before" or "to" in front, or nothing
// at all, as in "Can't make it {day}".
constexpr const char* kDays[] = {
    "Monday",   "Tuesday",        "Wednesday",          "Thursday",       "Friday",
    "Saturday", "Friday morning", "Thursday afternoon", "Monday morning",
};
// A month is drawn without regard to when the dictation is dated, since a note is given nothing
// but the random generator.
constexpr const char* kMonths[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
constexpr const char* kGroceries[] = {
    "milk",   "eggs",     "bread",   "coffee",   "bananas",  "apples", "plums",    "tomatoes",
    "basil",  "zucchini", "feta",    "lamb",     "mint",     "rice",   "pasta",    "olive oil",
    "yogurt", "cheese",   "spinach", "onions",   "garlic",   "lemons", "butter",   "flour",
    "sugar",  "chicken",  "salmon",  "avocados", "oat milk", "cereal", "cinnamon", "crème fraîche",
};
// These carry their own article where they need one, because the templates write only "at {place}"
// or "near {place}".
constexpr const char* kPlaces[] = {
    "the office",  "the station", "the gym",         "Harbor Street",     "the café on the corner",
    "the airport", "the library", "the school gate", "the main entrance", "the Hauptbahnhof",
};
constexpr const char* kRestaurants[] = {
    "Casa Nova",    "the Thai place", "Sakura",          "Bella Vista",  "the ramen bar",
    "Café Central", "Green Leaf",     "the Greek place", "Osteria Lupa", "Le Petit Zinc",
};
// Bare nouns, unlike the places: the template already says "renew the {renewable}".
constexpr const char* kRenewables[] = {
    "passport",        "car insurance",     "gym membership", "domain name",  "parking permit",
    "driving licence", "software licences", "lease",          "library card", "TLS certificate",
};
// Capitalised because the slot opens its sentence: "{appointment} moved to {day} at {time}."
constexpr const char* kAppointments[] = {
    "Dentist appointment", "Haircut",  "Doctor's appointment", "Physio",
    "Car service",         "Eye test", "Vet appointment",      "Tax appointment",
};
constexpr const char* kFamily[] = {
    "mom", "dad", "grandma", "grandpa", "my sister", "my brother", "Aunt Ruth", "Uncle Joe",
};
constexpr const char* kFamilyTopics[] = {
    "the holidays",    "the birthday party", "the garden",     "Sunday lunch",
    "the cake recipe", "the summer trip",    "the old photos", "the move",
};
constexpr const char* kDocuments[] = {
    "budget sheet",  "roadmap doc", "slides",       "contract draft",
    "meeting notes", "sales deck",  "project plan", "status report",
};
constexpr const char* kBills[] = {"electricity", "phone", "internet",
                                  "water",       "gas",   "credit card"};
constexpr const char* kRoles[] = {
    "backend engineer", "designer",         "product manager",   "data analyst",
    "sales lead",       "support engineer", "marketing manager",
};
constexpr const char* kGifts[] = {"flowers", "a book",     "wine",
                                  "a cake",  "chocolates", "a board game"};
// The app named in a note's text comes from this list alone and need not match the app recorded
// for the dictation, which is drawn separately by the library builder.
constexpr const char* kApps[] = {"Slack", "Mail", "Notes", "Messages"};
// Each is a lower-case command without a full stop, so that it fits after "To do:" or "then" and
// between commas.
constexpr const char* kErrands[] = {
    "drop off the dry cleaning",
    "return the library books",
    "buy stamps",
    "renew the parking permit",
    "water the plants",
    "take out the recycling",
    "pick up the prescription",
    "fix the bike light",
    "book the car service",
    "call the bank",
};
constexpr const char* kIdeas[] = {
    "a referral bonus", "shorter meetings", "a monthly demo day", "a customer newsletter",
    "a better video",   "free trials",      "a public roadmap",   "office hours",
};
constexpr const char* kDishes[] = {
    "apple pie", "banana bread", "lasagna", "lemon tart", "carrot cake", "focaccia", "shakshuka",
};
constexpr const char* kItems[] = {
    "sunglasses", "the adapter", "an umbrella", "running shoes", "headphones", "a rain jacket",
};
constexpr const char* kKids[] = {"Leo", "Mia", "Ella", "Noah"};
constexpr const char* kLeisure[] = {
    "a hike", "the cinema", "the zoo", "a bike ride", "the swimming pool", "board games",
};
constexpr const char* kThings[] = {
    "book", "podcast", "restaurant", "app", "movie", "running shoes", "plumber",
};

// Ties a slot's name to its list. The span only points at the values, so lists of different
// lengths share one type, and an array put here must live as long as the table does; the ones
// above are static.
struct ListSlot {
  // Must equal the text between the braces exactly, capitals included. As whole names are
  // compared, "family" does not catch {familyTopic}.
  std::string_view name;
  std::span<const char* const> values;
};

// A new list takes effect only once it has an entry here. The names must differ from one another
// and from the computed slots in fill, because the first match wins and this table is searched
// before them.
const ListSlot kListSlots[] = {
    {"person", kPeople},
    {"company", kCompanies},
    {"city", kCities},
    {"project", kProjects},
    {"topic", kTopics},
    {"day", kDays},
    {"month", kMonths},
    {"grocery", kGroceries},
    {"place", kPlaces},
    {"restaurant", kRestaurants},
    {"renewable", kRenewables},
    {"appointment", kAppointments},
    {"family", kFamily},
    {"familyTopic", kFamilyTopics},
    {"document", kDocuments},
    {"bill", kBills},
    {"role", kRoles},
    {"gift", kGifts},
    {"app", kApps},
    {"errand", kErrands},
    {"idea", kIdeas},
    {"dish", kDishes},
    {"item", kItems},
    {"kid", kKids},
    {"leisure", kLeisure},
    {"thing", kThings},
};

// The endings follow the last digit, except that 11, 12 and 13 take "th": 21 gives "21st", but 11
// gives "11th". This holds for days of a month, which is what fill passes.
std::string ordinal(int day) {
  const char* suffix = (day % 10 == 1 && day != 11)   ? "st"
                       : (day % 10 == 2 && day != 12) ? "nd"
                       : (day % 10 == 3 && day != 13) ? "rd"
                                                      : "th";
  return std::to_string(day) + suffix;
}

// 14500 as "14,500".
std::string thousands(long value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come form whole groups of three. For 14500 that
    // is at i = 2, with 5 - 2 = 3 digits left, giving "14,500". The test for i > 0 keeps 500 from
    // becoming ",500". The value must not be negative, as a minus sign would be counted as a
    // digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Gives a time on a quarter of an hour in one of three spellings, so that notes don't all write
// times alike: 15:00 can come out as "15:00" or "3 pm", and 15:30 as "15:30" or "3:30 pm".
std::string clockTime(Random& random) {
  // The hours start at 7, so the 12-hour forms below need no case for midnight. Noon stays 12 and
  // gets "pm", and 19 becomes 7 pm.
  const int hour = random.between(7, 19);
  const int minute = 15 * random.between(0, 3);
  // The longest result, such as "12:45 pm", has 8 characters and a terminating zero, so it fits.
  char buffer[16];
  if (random.chance(0.5)) {
    std::snprintf(buffer, sizeof buffer, "%d:%02d", hour, minute);
  } else if (minute == 0) {
    std::snprintf(buffer, sizeof buffer, "%d %s", hour > 12 ? hour - 12 : hour,
                  hour >= 12 ? "pm" : "am");
  } else {
    std::snprintf(buffer, sizeof buffer, "%d:%02d %s", hour > 12 ? hour - 12 : hour, minute,
                  hour >= 12 ? "pm" : "am");
  }
  return buffer;
}

// Draws one of five ways to write a sum: "14,500", "250k", "3,050 dollars", "120 euros" or "3.7k".
// Sums in the same note are drawn independently, so no order or total can be relied on between
// them.
std::string amount(Random& random) {
  switch (random.between(0, 4)) {
    case 0:
      return thousands(100L * random.between(5, 900));
    case 1:
      return std::to_string(random.between(20, 900)) + "k";
    case 2:
      return thousands(50L * random.between(2, 2000)) + " dollars";
    case 3:
      return thousands(10L * random.between(3, 500)) + " euros";
    // Stands for the last of the five draws, and also makes sure that each path through the switch
    // returns a value.
    default:
      return std::to_string(random.between(1, 9)) + "." + std::to_string(random.between(1, 9)) +
             "k";
  }
}

// The value of a slot; empty for a name no slot has.
std::string fill(std::string_view name, Random& random) {
  for (const auto& slot : kListSlots) {
    // The remainder keeps the index inside the list, which must not be empty. It also ties the
    // choice to the list's length: a draw of 10 picks "Ella" from the four kids, but would pick
    // "Leo" if there were five. Adding a value therefore changes the notes that a given seed
    // yields.
    if (slot.name == name) return slot.values[random.next() % slot.values.size()];
  }
  if (name == "time") return clockTime(random);
  if (name == "amount") return amount(random);
  if (name == "price") {
    // About half the prices have no currency, as people often leave it out when they dictate.
    return std::to_string(random.between(12, 480)) + (random.chance(0.5) ? " euros" : "");
  }
  // Stops at 28 so that the day exists in whichever month is drawn beside it, as in "the {date} of
  // {month}".
  if (name == "date") return ordinal(random.between(1, 28));
  // Starts at 2 because the templates put plurals after it: minutes, weeks, people.
  if (name == "n") return std::to_string(random.between(2, 12));
  if (name == "invoice") return "INV-" + std::to_string(random.between(1000, 99999));
  if (name == "room") return std::to_string(random.between(2, 40));
  if (name == "version") {
    return std::to_string(random.between(1, 5)) + "." + std::to_string(random.between(0, 12)) +
           "." + std::to_string(random.between(1, 9));
  }
  // Works as a marker for an unknown name, since the slots above yield at least one character. An
  // empty string in a word list would be taken for an unknown slot too.
  return {};
}

// Goes through the pattern once, from left to right. In "Call {family} about", open is 5 and close
// is 12, so "Call " is copied, "family" is looked up, and the scan goes on at 13. Slots are filled
// in the order they are written, and a slot that occurs twice may get the same value twice.
std::string expand(std::string_view pattern, Random& random) {
  std::string text;
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t open = pattern.find('{', at);
    // No slot is left, so the rest is plain text. A pattern that ends in a slot never gets here,
    // as the loop ends first.
    if (open == std::string_view::npos) {
      text += pattern.substr(at);
      break;
    }
    text += pattern.substr(at, open - at);
    // Each opening brace needs its closing one later in the pattern; the name and the place to go
    // on from are both worked out from it.
    const size_t close = pattern.find('}', open);
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    const std::string value = fill(name, random);
    // Throwing here keeps a misspelt slot from leaving a silent gap in a note.
    if (value.empty()) {
      throw std::runtime_error("note template slot {" + std::string(name) + "} has no values");
    }
    text += value;
    // Scanning resumes after the slot in the pattern, not in the text built so far, so a value is
    // never itself searched for slots.
    at = close + 1;
  }
  return text;
}

}  // namespace

// The number of draws depends on the template chosen. A caller may throw a note away and ask
// again, as the library builder does when a text holds the distinct words of a planted dictation;
// the draws already made are not undone.
std::string note(Random& random) {
  return expand(random.pick(kTemplates), random);
}

// Call this before writing anything: the library builder does so before it removes the old output,
// so a bad template costs nothing. The texts are dropped, as only the exception from expand
// matters.
void checkNoteTemplates() {
  // A generator of its own leaves the caller's sequence untouched. The fixed seed is enough,
  // because whether a slot name is known doesn't depend on the values drawn.
  Random random(1);
  for (const char* pattern : kTemplates) expand(pattern, random);
}

}  // namespace parlino
