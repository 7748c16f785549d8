// The long form of the store's crash check: `razi_crash_soak [ROUNDS] [SEED]` runs ROUNDS rounds
// (default 400) of crash_rounds.h, each one writer killed and one recovery, and prints the
// figures: rounds, kills, faults, time. Exit code 1 when any round found a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "crash_rounds.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
  const unsigned seed =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20240921u;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: razi_crash_soak [ROUNDS] [SEED]\n");
    return 2;
  }
  std::mt19937 rng(seed);
  const std::int64_t start = razi::platform::PerformanceCounter();
  int faults = 0;
  long acknowledged = 0;
  for (int round = 0; round < rounds; ++round) {
    const razi::test::CrashRound r =
        razi::test::RunCrashRound(RAZI_STORE_WRITER_PATH, round, static_cast<std::uint32_t>(rng()));
    acknowledged += r.acknowledged;
    if (!r.fault.empty()) {
      ++faults;
      std::printf("round %d (delay %s ms, %d steps acknowledged): %s\n", r.round, r.delay.c_str(),
                  r.acknowledged, r.fault.c_str());
    }
  }
  const double seconds = static_cast<double>(razi::platform::PerformanceCounter() - start) /
                         static_cast<double>(razi::platform::PerformanceFrequency());
  std::printf(
      "crash soak: %d rounds, %d writers killed, %ld committed steps checked, %d faults, %.1f s "
      "(%.0f ms a round), seed %u\n",
      rounds, rounds, acknowledged, faults, seconds, 1000.0 * seconds / rounds, seed);
  return faults == 0 ? 0 : 1;
}
