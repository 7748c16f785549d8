// JsonDoc: one parsed JSON answer, read by member-access paths such as "data.info.text",
// "rw[2].text" or "[1].url". Texts in and out are GBK.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace razi::web {

// The deepest nesting of arrays and objects a document may have; a deeper text is malformed.
inline constexpr std::size_t kJsonMaxDepth = 256;

class JsonDoc {
 public:
  JsonDoc();
  ~JsonDoc();
  JsonDoc(JsonDoc&&) noexcept;
  JsonDoc& operator=(JsonDoc&&) noexcept;

  // Replaces the document by the value the GBK text denotes. False (and an empty document) when
  // the text is empty, not one valid JSON value, null, or nested deeper than kJsonMaxDepth.
  bool Parse(std::string_view text);
  // The value at the path as text: strings as they are, numbers in ECMAScript form, "true" /
  // "false", "[object Object]" for objects, arrays as their elements' texts joined by ",".
  // Empty for null and for a path that leads nowhere.
  std::string GetText(std::string_view path) const;
  // Length of the array at the path; 0 for anything else.
  int Count(std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ECMAScript Number-to-String: 200, -3, 1.5, 0.000001, 1e-7, 1e+21, 1.2345e+30.
std::string EcmaNumberText(double value);

}  // namespace razi::web
