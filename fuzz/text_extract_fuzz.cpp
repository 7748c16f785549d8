// Text extraction over GBK texts: markers and needles are found only on character boundaries,
// what is cut out lies inside the text, and only Chinese characters are kept.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "require.h"
#include "web/text_extract.h"

// Each character step reads 1 or 2 bytes and never passes the end, so the loop stays in bounds and
// always advances. Any other length stops the run before a zero step could loop forever.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using razi::web::GbkCharLength;
  FuzzedDataProvider in(data, size);
  const std::string left = in.ConsumeRandomLengthString(16);
  const std::string right = in.ConsumeRandomLengthString(16);
  const std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, 4096);
  const std::string text = in.ConsumeRemainingBytesAsString();

  std::vector<bool> boundary(text.size() + 1, false);
  for (std::size_t pos = 0; pos < text.size(); pos += GbkCharLength(text, pos)) {
    const std::size_t n = GbkCharLength(text, pos);
    Require(n == 1 || n == 2);
    Require(pos + n <= text.size());
    boundary[pos] = true;
  }
  // The end counts as a boundary, so a match at text.size() passes the check below. An empty
  // needle can match there.
  boundary[text.size()] = true;

  const std::size_t hit = razi::web::GbkFind(text, left, from);
  if (hit != std::string::npos) {
    Require(hit >= from && hit <= text.size() && boundary[hit]);
    Require(text.compare(hit, left.size(), left) == 0);
  } else {
    // A miss is allowed only when the search starts past the end or the needle is non-empty. An
    // empty needle starting inside the text must be found.
    Require(from > text.size() || !left.empty());
  }

  const std::string between = razi::web::TextBetween(text, left, right);
  Require(between.empty() || text.find(between) != std::string::npos);

  const std::string chinese = razi::web::ChineseOnly(text);
  // The check requires the kept text to have even length and be no longer than the input.
  Require(chinese.size() % 2 == 0 && chinese.size() <= text.size());
  return 0;
}
