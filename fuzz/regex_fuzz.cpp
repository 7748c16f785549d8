// The regex matcher with a fuzzed pattern, options and subject. Matches lie inside the subject;
// replacing every match by itself gives the subject back (which holds only when the matches are
// in order and do not overlap).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "require.h"
#include "web/regex_matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool case_sensitive = in.ConsumeBool();
  const bool multiline = in.ConsumeBool();
  const bool global = in.ConsumeBool();
  const bool quote_marker = in.ConsumeBool();
  const std::string pattern = in.ConsumeRandomLengthString(256);
  const std::string subject = in.ConsumeRemainingBytesAsString();

  razi::web::RegexMatcher m;
  const bool ran = m.Create(pattern, subject, case_sensitive, multiline, global, quote_marker);
  const int count = m.MatchCount();
  if (!ran) {
    Require(count == 0);
    Require(m.Replace("x$&") == subject);
    return 0;
  }
  Require(count >= 0);
  if (!global) Require(count <= 1);
  for (int i = 1; i <= count; ++i) {
    Require(subject.find(m.MatchText(i)) != std::string::npos);
    for (int j = 0; j <= m.SubmatchCount() + 1; ++j) (void)m.SubmatchText(i, j);
  }
  Require(m.MatchText(0).empty() && m.MatchText(count + 1).empty());
  Require(m.Replace("$&") == subject);
  (void)m.Replace("$1$2$`$'$$$99$0");
  return 0;
}
