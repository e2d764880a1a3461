/*
 * Turns the tool table into the JSON array a client lists, keeping the table's order; of each
 * entry, only the input schema is built from the time zone.
 */
#include "tools/catalogue.h"

#include <nlohmann/json.hpp>

#include "tools/tool_table.h"

namespace parlino {

nlohmann::json catalogue(const UserZone& zone) {
  auto tools = nlohmann::json::array();
  for (const Tool& tool : toolTable()) {
    tools.push_back({{"name", tool.name},
                     {"title", tool.title},
                     {"description", tool.description},
                     {"inputSchema", tool.inputSchema(zone)},
                     {"annotations", {{"readOnlyHint", true}, {"openWorldHint", false}}}});
  }
  return tools;
}

}  // namespace parlino
