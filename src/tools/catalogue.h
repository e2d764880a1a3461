#pragma once

#include <nlohmann/json.hpp>

// The four read-only tools, in the order the client lists them. Built once,
// before the first message is read; every tools/list answer carries it.
extern const nlohmann::json tools;
