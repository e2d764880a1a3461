/*
 * Makes the choices behind the closest matches from plain values alone: which words of a question
 * count, how a misspelt one is repaired, which forms it is matched as and which kind of app it
 * names. Repair is a chain: repairWord sets how many edits a token may take, nearTerms measures
 * index terms against it with editDistance and sorts them, and nearestTerm takes the first that
 * some row holds. The word lists are constant tables compared byte for byte, so tokens and app
 * names must arrive already folded. Nothing is kept between calls.
 */
#include "library/search/closest_policy.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "library/search/function_words.h"
#include "text/utf8.h"

namespace parlino {

std::vector<size_t> contentWords(std::span<const SearchTerm> terms) {
  std::vector<size_t> content;
  std::vector<size_t> all;
  // Two terms are the same when their token lists are equal, and the first one's index is the one
  // kept.
  const auto seen = [&](const std::vector<size_t>& chosen, size_t i) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](size_t j) { return terms[j].tokens == terms[i].tokens; });
  };
  for (size_t i = 0; i < terms.size(); ++i) {
    const SearchTerm& term = terms[i];
    if (term.tokens.empty()) continue;
    if (!seen(all, i)) all.push_back(i);
    // Only a term of a single token can be a function word; one that splits into several tokens
    // counts as content whatever they are.
    const bool function = term.tokens.size() == 1 && isFunctionWord(term.tokens.front());
    if (!function && !seen(content, i)) content.push_back(i);
  }
  return content.empty() ? all : content;
}

RepairWord repairWord(std::string_view token, const SearchTuning& tuning) {
  RepairWord word{.token = token, .letters = codePoints(token)};
  // Clamped before the cast, so that a huge token lands above the thresholds rather than wrapping
  // to a negative count.
  const auto letters = static_cast<int>(std::min<size_t>(word.letters.size(), INT_MAX));
  if (letters < tuning.closestRepairShortest || letters > tuning.closestRepairLongest) return word;
  word.most = letters <= tuning.closestOneEditLetters ? 1 : tuning.closestMostEdits;
  return word;
}

int editDistance(std::span<const std::string_view> x, std::span<const std::string_view> y,
                 int most) {
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(y.size());
  // Each insertion or deletion changes the length by one, so the difference in length is a lower
  // bound on the distance.
  if (std::abs(n - m) > most) return most + 1;
  // Three rows of the table are enough: a swap looks two rows back.
  std::vector<int> before(m + 1);
  std::vector<int> previous(m + 1);
  std::vector<int> current(m + 1);
  for (int j = 0; j <= m; ++j) previous[j] = j;
  for (int i = 1; i <= n; ++i) {
    current[0] = i;
    for (int j = 1; j <= m; ++j) {
      const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
      // In order: drop a letter of x, add a letter of y, or pair the two letters, free when they
      // are equal.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // "ab" against "ba" costs 1 here, before[0] + 1, where the three steps above give 2. A
      // swapped pair is not edited again inside, so "ca" to "abc" is 3.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // The two swaps move each row back by one and hand the oldest to current, which the next round
    // overwrites in full. The row just filled is therefore in previous when the loop ends.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[m], most + 1);
}

int editDistance(std::string_view a, std::string_view b, int most) {
  return editDistance(codePoints(a), codePoints(b), most);
}

std::vector<NearTerm> nearTerms(const RepairWord& word, std::span<const IndexedTerm> terms) {
  std::vector<NearTerm> near;
  // Also guards the front() below, which needs at least one letter.
  if (word.letters.empty() || word.most == 0) return near;
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::string& term = terms[i].term;
    // A term the word is a prefix of would have matched it.
    if (!term.starts_with(word.letters.front()) || term.starts_with(word.token)) continue;
    const int distance = editDistance(word.letters, codePoints(term), word.most);
    if (distance <= word.most) near.push_back({i, distance});
  }
  // Ending on the term itself makes the order independent of the order of the input, which
  // std::sort would not keep for ties.
  std::sort(near.begin(), near.end(), [&](const NearTerm& a, const NearTerm& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (terms[a.index].rows != terms[b.index].rows)
      return terms[a.index].rows > terms[b.index].rows;
    return terms[a.index].term < terms[b.index].term;
  });
  return near;
}

// A term with no rows can still be near, so it is passed over here: with one at distance 1 in 0
// rows and another at distance 2 in 4 rows, the second is returned.
std::optional<std::string> nearestTerm(const RepairWord& word, std::span<const IndexedTerm> terms) {
  for (const NearTerm& near : nearTerms(word, terms)) {
    if (terms[near.index].rows > 0) return terms[near.index].term;
  }
  return std::nullopt;
}

namespace {

constexpr std::string_view kAskingWords[] = {
    "say",   "says",  "said",    "saying",   "mention",  "mentioned",  "mentions",
    "tell",  "told",  "talk",    "talked",   "talking",  "discuss",    "discussed",
    "write", "wrote", "dictate", "dictated", "remember", "remembered",
};
// Where one went: "where did we go", "when does it go out".
constexpr std::string_view kGoingWords[] = {"go", "goes", "going", "gone", "went"};

constexpr std::string_view kMailWords[] = {"mail", "mails", "email", "emails", "emailed", "inbox"};
constexpr std::string_view kMailApps[] = {
    "mail",       "outlook", "gmail",      "spark",   "thunderbird",
    "superhuman", "airmail", "mimestream", "postbox", "hey",
};
constexpr std::string_view kMessagingWords[] = {"message", "messages", "messaged", "text",  "texts",
                                                "texted",  "chat",     "chats",    "slack", "dm"};
constexpr std::string_view kMessagingApps[] = {
    "slack",   "messages", "imessage",  "whatsapp", "telegram",   "signal",
    "discord", "teams",    "messenger", "wechat",   "mattermost",
};
constexpr std::string_view kNotesWords[] = {"note", "notes"};
constexpr std::string_view kNotesApps[] = {
    "notes", "obsidian", "notion", "bear", "evernote", "onenote", "craft", "drafts", "logseq",
};
constexpr std::string_view kRemindersWords[] = {"reminder", "reminders", "todo", "todos"};
// A name with spaces, as "microsoft to do", can only match as the whole app name, since
// appIsOfKind's pieces hold no space.
constexpr std::string_view kRemindersApps[] = {
    "reminders", "todoist", "things", "ticktick", "omnifocus", "microsoft to do",
};
constexpr std::string_view kCalendarWords[] = {"calendar", "invite", "invites", "invitation",
                                               "invitations"};
// "outlook" is also among the mail apps: an app may be of several kinds, though a word names one.
constexpr std::string_view kCalendarApps[] = {
    "calendar", "fantastical", "outlook", "busycal", "cron",
};

// A word may name one kind only: the first row that holds it wins.
constexpr AppKindRow kAppKinds[] = {
    {AppKind::kMail, "a mail app", kMailWords, kMailApps},
    {AppKind::kMessaging, "a messaging app", kMessagingWords, kMessagingApps},
    {AppKind::kNotes, "a notes app", kNotesWords, kNotesApps},
    {AppKind::kReminders, "a reminders app", kRemindersWords, kRemindersApps},
    {AppKind::kCalendar, "a calendar app", kCalendarWords, kCalendarApps},
};

// Relies on kAppKinds having a row for every AppKind, since the result of the search is
// dereferenced unchecked; a new kind needs its row added with it.
const AppKindRow& rowOf(AppKind kind) {
  return *std::find_if(std::begin(kAppKinds), std::end(kAppKinds),
                       [&](const AppKindRow& row) { return row.kind == kind; });
}

bool holds(std::span<const std::string_view> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string stemPrefix(std::string_view token, std::string_view stem) {
  std::string prefix(stem);
  const size_t last = stem.size() - (stem.empty() ? 0 : 1);
  const auto vowel = [](char c) {
    return std::string_view("aeiou").find(c) != std::string_view::npos;
  };
  // For "keys" and "kei", last is 2, token[2] is "y" and the "e" before it a vowel, giving "key".
  // "party" and "parti" fail on the "t", so the stem stays.
  if (stem.size() >= 2 && stem.back() == 'i' && last < token.size() && token[last] == 'y' &&
      token.substr(0, last) == stem.substr(0, last) && vowel(stem[last - 1])) {
    prefix.back() = 'y';
  }
  return prefix;
}

std::vector<std::string> shortWordForms(std::string_view token) {
  std::vector<std::string> forms{std::string(token)};
  const std::string word(token);
  const bool letters = !word.empty() && std::all_of(word.begin(), word.end(),
                                                    [](char c) { return c >= 'a' && c <= 'z'; });
  // A token with a digit, an accent or any other byte outside a to z is matched only as itself.
  if (!letters) return forms;
  const auto vowel = [](char c) {
    return std::string_view("aeiou").find(c) != std::string_view::npos;
  };
  const char last = word.back();
  const char before = word.size() >= 2 ? word[word.size() - 2] : '\0';
  if (last == 'e') {
    for (const char* ending : {"s", "d", "r"}) forms.push_back(word + ending);
    // "use" drops its "e" for "using", while "see" keeps both for "seeing".
    forms.push_back((before == 'e' ? word : word.substr(0, word.size() - 1)) + "ing");
    return forms;
  }
  const bool hissing = last == 's' || last == 'x' || last == 'z' || last == 'h' || last == 'o';
  forms.push_back(word + (hissing ? "es" : "s"));
  // One vowel only: "eat" makes "eating".
  const bool oneVowel = word.size() < 3 || !vowel(word[word.size() - 3]);
  // "run" doubles to "runn" for "running", but its plural form above stays "runs". A one-letter
  // word never doubles, as its before is no vowel.
  const bool doubles =
      oneVowel && vowel(before) && !vowel(last) && last != 'w' && last != 'x' && last != 'y';
  const std::string stem = doubles ? word + last : word;
  for (const char* ending : {"ed", "ing", "er"}) forms.push_back(stem + ending);
  return forms;
}

bool isAskingWord(std::string_view token) {
  return holds(kAskingWords, token) || holds(kGoingWords, token);
}

std::span<const AppKindRow> appKinds() {
  return kAppKinds;
}

std::optional<AppKind> appKindOfWord(std::string_view token) {
  for (const AppKindRow& row : kAppKinds) {
    if (holds(row.words, token)) return row.kind;
  }
  return std::nullopt;
}

bool appIsOfKind(std::string_view foldedApp, AppKind kind) {
  const AppKindRow& row = rowOf(kind);
  if (holds(row.apps, foldedApp)) return true;
  size_t start = 0;
  while (start <= foldedApp.size()) {
    // The last word has no space after it, so the end of the name stands in. In "google calendar"
    // the pieces are 0 to 6 and 7 to 15; start then becomes 16 and ends the loop.
    const size_t space = std::min(foldedApp.find(' ', start), foldedApp.size());
    // An empty piece, from two spaces in a row or an empty name, is skipped.
    if (space > start && holds(row.apps, foldedApp.substr(start, space - start))) return true;
    start = space + 1;
  }
  return false;
}

std::string_view appKindSaid(AppKind kind) {
  return rowOf(kind).said;
}

}  // namespace parlino
