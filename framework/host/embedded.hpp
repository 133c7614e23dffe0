// The tables the build step generates from the front end and the manifest.
#pragma once

#include <string_view>

#include "config.hpp"

namespace embedded {
fw::Assets assets();
std::string_view config_json();
std::string_view acl_json();
}  // namespace embedded
