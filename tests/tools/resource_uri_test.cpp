// A dictation's URI: any id survives the trip through dictationUri and back,
// and only URIs of that one shape name a dictation.
#include "tools/resource_uri.h"

#include <gtest/gtest.h>

#include <string>

using namespace parlino;

namespace {

TEST(DictationUri, EncodesEveryByteButTheUnreservedOnes) {
  const struct {
    std::string id;
    std::string uri;
  } cases[] = {
      {"8C1F", "parlino://dictation/8C1F"},
      {"19f537ce-1111-4abc-8def-0123456789ab",
       "parlino://dictation/19f537ce-1111-4abc-8def-0123456789ab"},
      {"a.b_c~d", "parlino://dictation/a.b_c~d"},
      {"two words", "parlino://dictation/two%20words"},
      {"a/b", "parlino://dictation/a%2Fb"},
      {"#1?x=2&y", "parlino://dictation/%231%3Fx%3D2%26y"},
      {"100%", "parlino://dictation/100%25"},
      {"caf\u00E9", "parlino://dictation/caf%C3%A9"},
      {"\u6771\u4EAC", "parlino://dictation/%E6%9D%B1%E4%BA%AC"},
      {"\U0001F600", "parlino://dictation/%F0%9F%98%80"},
      {"+:@!", "parlino://dictation/%2B%3A%40%21"},
      {std::string("a\0b", 3), "parlino://dictation/a%00b"},
      {"tab\tline\n", "parlino://dictation/tab%09line%0A"},
  };
  for (const auto& [id, uri] : cases) {
    EXPECT_EQ(dictationUri(id), uri) << id;
    EXPECT_EQ(dictationIdOf(uri), id) << uri;
  }
}

TEST(DictationUri, ReadsOtherSpellingsOfTheSameUri) {
  const struct {
    const char* uri;
    const char* id;
  } cases[] = {
      {"PARLINO://DICTATION/8C1F", "8C1F"},            // scheme and host in any case
      {"Parlino://Dictation/8c1f", "8c1f"},            // the id as written
      {"parlino://dictation/caf%c3%a9", "caf\u00E9"},  // lower-case hex
      {"parlino://dictation/caf\u00E9", "caf\u00E9"},  // Unicode unencoded, as an IRI
      {"parlino://dictation/a+b:c@d!$&'()*,;=", "a+b:c@d!$&'()*,;="},
      {"parlino://dictation/%38%43", "8C"},  // unreserved characters encoded
  };
  for (const auto& [uri, id] : cases) EXPECT_EQ(dictationIdOf(uri), std::string(id)) << uri;
}

TEST(DictationUri, RefusesEveryOtherShape) {
  for (const char* uri : {
           "",
           "parlino://dictation/",           // no id
           "parlino://dictation",            // no path
           "parlino://dictations/8C1F",      // another host
           "parlino://note/8C1F",            // another kind
           "parlino:/dictation/8C1F",        // no authority
           "parlino:dictation/8C1F",         //
           "file:///etc/passwd",             // another scheme
           "file://dictation/8C1F",          //
           "https://dictation/8C1F",         //
           "parlino://dictation/a/b",        // two segments
           "parlino://dictation/8C1F/",      //
           "parlino://dictation//8C1F",      //
           "parlino://dictation/8C1F?x=1",   // a query
           "parlino://dictation/8C1F#top",   // a fragment
           "parlino://dictation/two words",  // a blank
           "parlino://dictation/a\"b",       // characters a URI never holds
           "parlino://dictation/a<b>",       //
           "parlino://dictation/a{id}",      //
           "parlino://dictation/a\\b",       //
           "parlino://dictation/a\tb",       //
           "parlino://dictation/%",          // broken escapes
           "parlino://dictation/%4",         //
           "parlino://dictation/%G1",        //
           "parlino://dictation/%%41",       //
           "parlino://dictation/%C3",        // escapes that are not UTF-8
           "parlino://dictation/%FF%FE",     //
           "parlino://dictation/%C0%AF",     // an overlong slash
           " parlino://dictation/8C1F",      // blanks around it
           "parlino://dictation/8C1F ",      //
       }) {
    EXPECT_EQ(dictationIdOf(uri), std::nullopt) << uri;
  }
}

}  // namespace
