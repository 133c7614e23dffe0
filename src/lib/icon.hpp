// The document icon: written out at every start and named as the icon of the
// program's document classes.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "env.hpp"
#include "mime_icon_install.hpp"

namespace velmora {

inline constexpr std::string_view kIconFolder = "Korvelle";
inline constexpr std::string_view kIconFileName = "md-doc.ico";
inline constexpr std::array<std::string_view, 3> kDocumentClasses = {"Markdown 文档", "OramoVelmora.Document",
                                                                     "Korvelle.Document"};

// The icon file's bytes, compiled into the program.
std::span<const unsigned char> document_icon_bytes();

// Best effort: any failure ends the step quietly, and nothing is thrown.
void register_document_icon();
void register_document_icon(const platform::Env& env, platform::Registry& registry);

}  // namespace velmora
