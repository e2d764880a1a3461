#include "server/resource_requests.h"

#include <algorithm>
#include <array>
#include <optional>

#include "server/response.h"
#include "text/utf8.h"
#include "tools/handlers.h"
#include "tools/resource_listing.h"
#include "tools/resource_uri.h"
#include "tools/resources.h"

namespace parlino {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 4> kMethods = {"resources/list", "resources/templates/list",
                                                      "resources/read", "completion/complete"};

Answer refused(std::string message) {
  return {
      .result = nullptr, .code = kInvalidParams, .message = std::move(message), .data = nullptr};
}

Answer answered(json result) {
  return {.result = std::move(result), .code = 0, .message = {}, .data = nullptr};
}

// A member of `params` that must be a string when it is there: missing (or
// null), a string, or of another type.
struct StringMember {
  bool wrongType = false;
  std::optional<std::string_view> value;
};

StringMember stringMember(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) return {.wrongType = true, .value = std::nullopt};
  return {.wrongType = false, .value = found->get_ref<const std::string&>()};
}

// The page a resources/list request asks for: from the start (no cursor, or
// null), or below the seq a cursor of ours names; any other cursor is not
// one of ours.
struct Page {
  bool ours = true;
  std::optional<int64_t> belowSeq;
};

Page pageAskedFor(const json& params) {
  const StringMember cursor = stringMember(params, "cursor");
  if (cursor.wrongType) return {.ours = false, .belowSeq = std::nullopt};
  if (!cursor.value) return {};
  const auto seq = cursorSeq(*cursor.value);
  return {.ours = seq.has_value(), .belowSeq = seq};
}

// The value typed for the template's id, or the complaint about the request.
struct Typed {
  std::string value;
  std::string complaint;
};

Typed typedId(const json& params) {
  const auto ref = params.find("ref");
  if (ref == params.end() || !ref->is_object() || ref->value("type", json()) != "ref/resource" ||
      ref->value("uri", json()) != kDictationUriTemplate) {
    return {{},
            "Unknown reference: completion is offered for " + std::string(kDictationUriTemplate) +
                " only"};
  }
  const auto argument = params.find("argument");
  if (argument == params.end() || !argument->is_object() ||
      argument->value("name", json()) != "id" || !argument->contains("value") ||
      !argument->at("value").is_string()) {
    return {{}, "The argument to complete must be {\"name\": \"id\", \"value\": <text>}"};
  }
  return {argument->at("value").get<std::string>(), {}};
}

// The answer for a request that needs the library.
Answer fromLibrary(std::string_view method, const json& params, LibraryHandle& libraryHandle) {
  if (method == "resources/list") {
    const Page page = pageAskedFor(params);
    if (!page.ours) return refused("Invalid cursor");
    return answered(resourcePage(libraryHandle.open(), page.belowSeq));
  }
  if (method == "resources/read") {
    const std::optional<std::string_view> uri = stringMember(params, "uri").value;
    if (!uri) return refused("`uri` is required and must be a string");
    const auto id = dictationIdOf(*uri);
    if (!id) {
      return refused("Not a dictation's URI: " + std::string(*uri) + " (expected " +
                     std::string(kDictationUriTemplate) + ")");
    }
    auto text = dictationText(*id, libraryHandle.open());
    if (!text) {
      return {.result = nullptr,
              .code = kResourceNotFound,
              .message = "Resource not found",
              .data = {{"uri", *uri}}};
    }
    return answered(resourceContents(*uri, std::move(*text)));
  }
  const Typed typed = typedId(params);
  if (!typed.complaint.empty()) return refused(typed.complaint);
  return answered(idCompletion(typed.value, libraryHandle.open()));
}

}  // namespace

bool isResourceMethod(std::string_view method) {
  return std::find(kMethods.begin(), kMethods.end(), method) != kMethods.end();
}

Answer resourceAnswer(std::string_view method, const json& params, LibraryHandle& libraryHandle) {
  if (method == "resources/templates/list") {
    // There is one page, so no cursor was ever handed out.
    if (const StringMember cursor = stringMember(params, "cursor");
        cursor.wrongType || cursor.value) {
      return refused("Invalid cursor");
    }
    return answered(resourceTemplates());
  }
  try {
    return fromLibrary(method, params, libraryHandle);
  } catch (const std::exception& error) {
    // The library's failures read as a tool's do; a request for a resource
    // has no result to carry them, so they are the request's error.
    // A message can name a path, and a path can hold bytes that are not
    // UTF-8; left as they are, the answer could not be written at all.
    return {.result = nullptr,
            .code = kInternalError,
            .message = sanitizeUtf8(error.what()),
            .data = nullptr};
  } catch (...) {
    return {
        .result = nullptr, .code = kInternalError, .message = "Internal error.", .data = nullptr};
  }
}

void sendAnswer(const json& id, const Answer& answer) {
  if (answer.code == 0) {
    reply(id, answer.result);
  } else if (answer.data.is_null()) {
    fail(id, answer.code, answer.message);
  } else {
    fail(id, answer.code, answer.message, answer.data);
  }
}

}  // namespace parlino
