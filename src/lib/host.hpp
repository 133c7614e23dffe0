// The native host: start-up, hooks and the application's own commands.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw.hpp"

namespace velmora {

// Start-up -------------------------------------------------------------------

// The Markdown-argument test: ends in ".md" or ".markdown" after ASCII
// lower-casing, with bytes that are not UTF-8 read as U+FFFD.
bool is_markdown_arg(std::string_view arg);
// The first Markdown argument (the program path is not among `args`), unchanged.
std::optional<std::string> find_markdown_arg(const std::vector<std::string>& args);

fw::Context application_context();
int run(int argc, char** argv);
void setup_hook(fw::App& app, std::optional<std::string> startup_document);

// Commands ---------------------------------------------------------------------

bool command_handler(fw::Invocation& inv);

std::optional<std::string> home_dir_cmd();

}  // namespace velmora
