/*
 * Serves every random draw from one engine behind a mutex, or from a queue of scripted values that
 * tests have set. The letter and digit helpers build their strings from repeated RandomInt calls.
 */
#include "common/random.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <random>

namespace razi {
namespace {

struct Source {
  std::mutex lock;
  std::mt19937_64 engine{std::random_device{}()};
  std::deque<std::int64_t> scripted;
};

Source& TheSource() {
  // It is created once on first use and shared by all threads, and its engine is seeded from the
  // system random device.
  static Source source;
  return source;
}

}  // namespace

std::int64_t RandomInt(std::int64_t low, std::int64_t high) {
  if (high == 0) high = 2147483647;
  if (low > high) std::swap(low, high);
  Source& source = TheSource();
  std::lock_guard guard(source.lock);
  if (!source.scripted.empty()) {
    std::int64_t value = source.scripted.front();
    source.scripted.pop_front();
    // A scripted value outside the range is moved to the nearest bound, so 12 in [1, 5] gives 5.
    return std::clamp(value, low, high);
  }
  return std::uniform_int_distribution<std::int64_t>(low, high)(source.engine);
}

std::string RandomLetters(int count, int mode) {
  std::string letters;
  for (int i = 0; i < count; ++i) {
    bool lower = mode == 0 || (mode != 1 && RandomInt(0, 1) == 1);
    letters += static_cast<char>(lower ? RandomInt('a', 'z') : RandomInt('A', 'Z'));
  }
  return letters;
}

std::string RandomDigits(int count, int mode) {
  std::string digits;
  for (int i = 0; i < count; ++i) {
    if (mode == 0) {
      digits += static_cast<char>('0' + RandomInt(0, 9));
    } else {
      std::int64_t pick = RandomInt(1, 5);  // 1..5 -> 1,3,5,7,9 or 0,2,4,6,8
      // For example, a pick of 3 gives 5 in mode 1 and 4 in any other mode.
      digits += static_cast<char>('0' + (mode == 1 ? 2 * pick - 1 : 2 * pick - 2));
    }
  }
  return digits;
}

void SeedRandom(std::uint64_t seed) {
  Source& source = TheSource();
  std::lock_guard guard(source.lock);
  source.engine.seed(seed);
  // Seeding also drops any scripted draws still left, so the engine serves the next call.
  source.scripted.clear();
}

void ScriptRandomDraws(std::vector<std::int64_t> draws) {
  Source& source = TheSource();
  std::lock_guard guard(source.lock);
  source.scripted.assign(draws.begin(), draws.end());
}

}  // namespace razi
