// The web-answer readers as answers grow: the regex matcher over a page (time grows with the page,
// also for a pattern whose global matching would rescan it), and JSON path reading.
//
//   build/dev/razi_bench --benchmark_filter='Regex|Json'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "web/json_doc.h"
#include "web/regex_matcher.h"

namespace {

std::string Page(std::int64_t lines) {
  std::string page;
  for (std::int64_t i = 0; i < lines; ++i)
    page += "<li><a href=\"/item/" + std::to_string(i) + "\">item " + std::to_string(i) +
            "</a></li>\n";
  return page;
}

void BM_RegexLinksOfAPage(benchmark::State& state) {
  const std::string page = Page(state.range(0));
  for (auto _ : state) {
    razi::web::RegexMatcher m;
    benchmark::DoNotOptimize(m.Create("<a href=\"(.*?)\">", page));
    benchmark::DoNotOptimize(m.MatchCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_RegexLinksOfAPage)->Range(64, 16384);

// ".*b|a" over a run of "a": each global search's failing branch runs to the end; the matcher
// gives up after a bounded number of visits per character instead of going quadratic.
void BM_RegexRescanningPattern(benchmark::State& state) {
  const std::string run(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    razi::web::RegexMatcher m;
    benchmark::DoNotOptimize(m.Create(".*b|a", run));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegexRescanningPattern)->Range(1024, 65536);

void BM_JsonNicknameOfAnAnswer(benchmark::State& state) {
  std::string answer = R"({"code":200,"data":{"name":"member","list":[)";
  for (std::int64_t i = 0; i < state.range(0); ++i)
    answer += (i == 0 ? "" : ",") + std::string(R"({"id":)") + std::to_string(i) + R"(,"t":"x"})";
  answer += "]}}";
  for (auto _ : state) {
    razi::web::JsonDoc doc;
    benchmark::DoNotOptimize(doc.Parse(answer));
    benchmark::DoNotOptimize(doc.GetText("data.name"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(BM_JsonNicknameOfAnAnswer)->Range(8, 4096);

}  // namespace
