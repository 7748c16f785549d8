// One round of the store's crash check: a writer killed at an arbitrary step, then a fresh
// process that recovers its data folder. The round is sound when every step whose commit
// returned is in the files, both files are at the same step (a step's changes are one journal
// record), nothing else is there, no file is torn and no journal is left.
//
// The test suite runs a few rounds (CrashSafetyTest); the soak program razi_crash_soak
// (scripts/crash-soak.sh) runs hundreds and reports its figures.
#pragma once

#include <cstdint>
#include <string>

namespace razi::test {

struct CrashRound {
  int round = 0;
  std::string delay;     // the store's write-back delay in the round, milliseconds
  int acknowledged = 0;  // steps the writer reported committed before it was killed
  std::string fault;     // empty when the recovered folder is sound
};

// Runs round `round` with the writer at `writer_path`. `draw` decides after how many
// acknowledged steps the writer is killed (1 to 25); the round number picks the write-back delay
// (every commit, very soon so kills land inside checkpoints, later so kills leave long journals).
CrashRound RunCrashRound(const std::string& writer_path, int round, std::uint32_t draw);

}  // namespace razi::test
