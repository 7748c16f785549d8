// The plugin's one random source: a seeded standard engine. Tests fix the seed or script the
// draws so that generated names and rewards are predictable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace razi {

// An integer in [low, high]; a high of 0 means 2147483647. Swapped bounds are put in order.
std::int64_t RandomInt(std::int64_t low, std::int64_t high);
// `count` letters: mode 0 lower case, mode 1 upper case, any other mode each letter either.
std::string RandomLetters(int count, int mode);
// `count` digits: mode 0 any digit, mode 1 odd digits only, any other mode even digits only.
std::string RandomDigits(int count, int mode);

// ---- For tests ----
void SeedRandom(std::uint64_t seed);
// The next RandomInt calls return these values in order (each clamped into the call's range);
// the engine takes over when they run out.
void ScriptRandomDraws(std::vector<std::int64_t> draws);

}  // namespace razi
