#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlino {

// The one kind of resource the server offers: a dictation, by its id. The
// template is what resources/templates/list announces and what a completion
// request names.
inline constexpr std::string_view kDictationUriTemplate = "parlino://dictation/{id}";

// The URI of the dictation with this id: the id percent-encoded as RFC 3986
// encodes a path segment's data, every byte but the unreserved letters,
// digits and "-._~" as %XX, so blanks, slashes, "#", "?" and any Unicode
// survive any client's handling of the URI.
std::string dictationUri(std::string_view id);

// The id a dictation URI names, or nothing when `uri` is no such URI: another
// scheme or host, a path of more than one segment, a query or a fragment, a
// "%" not followed by two hex digits, a character a URI may not hold, no id
// at all, or an id whose bytes are not UTF-8. The scheme and the host are
// read in any case, as RFC 3986 reads them; an id may also be written with
// its Unicode characters as they are (as an IRI writes them) and with the
// sub-delimiters, ":" and "@" unencoded.
std::optional<std::string> dictationIdOf(std::string_view uri);

}  // namespace parlino
