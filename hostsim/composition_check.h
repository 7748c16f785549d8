// The composed-avatar check shared by the Linux tests and the Windows check under Wine: plain
// templates whose colours are known are put into the picture-material folder, the plugin
// composes a command's picture with a plain avatar, and the saved JPEG is checked on its pixels:
// the avatar's colour inside its rectangle, the template's colour outside it, the circle's
// corners showing the layer below.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace razi::sim {

inline constexpr std::uint32_t kAvatarColour = 0x20C040;    // green
inline constexpr std::uint32_t kTemplateColour = 0x2050D0;  // blue
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// A 140 x 140 PNG avatar of kAvatarColour.
std::string PlainAvatarPng();

// The template files of every layout (UTF-8 file name, bytes): kTemplateColour everywhere, and
// for the frames transparent over the avatar's rectangle.
std::vector<std::pair<std::string, std::string>> PlainTemplates();

struct Probe {
  int x, y;
  std::uint32_t rgb;
  const char* what;
};

struct CompositionCase {
  std::string command;  // UTF-8
  int width, height;
  std::vector<Probe> probes;
};

// Every composed-avatar command, with its probes when the plain templates are in place or
// when the folder holds no template.
std::vector<CompositionCase> CompositionCases(bool templates_present);

// Decodes the picture and checks its size and every probe (each channel within 48 of the
// expected colour). Empty text when everything holds, else what failed.
std::string CheckComposition(const CompositionCase& c, const std::string& jpeg);

}  // namespace razi::sim
