// A writer killed at arbitrary points, then a fresh process that recovers its data folder
// (crash_rounds.h). A few rounds of each write-back delay here; scripts/crash-soak.sh runs the
// long form.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "crash_rounds.h"

namespace razi::test {
namespace {

TEST(CrashSafetyTest, KilledWriterLosesNoCommittedStepAndLeavesWholeFiles) {
  std::mt19937 rng(20240921);
  // Four rounds of each of the four write-back delays: few enough for the sanitizer build on a
  // loaded machine; scripts/crash-soak.sh runs hundreds.
  for (int round = 0; round < 16; ++round) {
    const CrashRound r =
        RunCrashRound(RAZI_STORE_WRITER_PATH, round, static_cast<std::uint32_t>(rng()));
    EXPECT_EQ(r.fault, "") << "round " << r.round << ", delay " << r.delay << ", acknowledged "
                           << r.acknowledged;
  }
}

}  // namespace
}  // namespace razi::test
