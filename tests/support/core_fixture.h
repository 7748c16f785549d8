// In-process tests of the core: a fresh data folder (StoreTest) and a substitute host whose
// EventContext records every request the core makes.
#pragma once

#include <string>
#include <vector>

#include "pipeline/current_context.h"
#include "sim_host.h"
#include "support/store_fixture.h"

namespace razi::test {

class CoreTest : public StoreTest {
 protected:
  void TearDown() override {
    SetCurrentContext("");
    StoreTest::TearDown();
  }
  // The texts of the log requests made so far.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& r : host_.Requests())
      if (r.code == 1) lines.push_back(r.fields.at(2));
    return lines;
  }

  sim::SimHost host_;
};

}  // namespace razi::test
