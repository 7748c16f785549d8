// The fuzz targets' check: a property that does not hold stops the run as a finding.
#pragma once

#include <cstdlib>

inline void Require(bool condition) {
  if (!condition) std::abort();
}
