// The page files (web/), built into the plugin.
#pragma once

#include <string_view>

namespace razi::settings_ui {

struct EmbeddedFile {
  std::string_view path;  // "/index.html"
  std::string_view content_type;
  std::string_view bytes;
};

// The file at a request path, or nullptr.
const EmbeddedFile* FindPanelFile(std::string_view path);

}  // namespace razi::settings_ui
