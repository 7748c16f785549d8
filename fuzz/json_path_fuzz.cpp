// The JSON path reader over GBK web answers: the first line is the path, the rest the answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/json_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view path = line_end == std::string_view::npos ? "" : input.substr(0, line_end);
  const std::string_view text =
      line_end == std::string_view::npos ? input : input.substr(line_end + 1);

  razi::web::JsonDoc doc;
  const bool parsed = doc.Parse(text);
  const std::string value = doc.GetText(path);
  const int count = doc.Count(path);
  if (!parsed && (!value.empty() || count != 0)) std::abort();
  if (count < 0) std::abort();
  // Reading is repeatable.
  if (doc.GetText(path) != value || doc.Count(path) != count) std::abort();
  return 0;
}
