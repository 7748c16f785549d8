#include "web/json_doc.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace razi::web {

using Json = nlohmann::json;

struct JsonDoc::Impl {
  Json root;
  bool loaded = false;
};

namespace {

// One step of a path: a member name or an array index.
struct Step {
  bool is_index = false;
  std::string name;
  std::size_t index = 0;
};

// Splits a path into steps; nullopt when it is not of the path grammar (names separated by
// ".", each optionally followed by "[digits]" indexes; an index may also open the path).
std::optional<std::vector<Step>> ParsePath(std::string_view path) {
  std::vector<Step> steps;
  std::size_t i = 0;
  const std::size_t n = path.size();
  if (n == 0) return steps;
  bool expect_name = path[0] != '[';
  for (;;) {
    if (expect_name) {
      std::size_t start = i;
      while (i < n && path[i] != '.' && path[i] != '[' && path[i] != ']') ++i;
      if (i == start) return std::nullopt;
      steps.push_back({false, std::string(path.substr(start, i - start)), 0});
    }
    while (i < n && path[i] == '[') {
      std::size_t close = path.find(']', i + 1);
      if (close == std::string_view::npos || close == i + 1) return std::nullopt;
      std::size_t index = 0;
      for (std::size_t k = i + 1; k < close; ++k) {
        char c = path[k];
        if (c < '0' || c > '9') return std::nullopt;
        if (index > (SIZE_MAX - 9) / 10) return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      steps.push_back({true, {}, index});
      i = close + 1;
    }
    if (i == n) return steps;
    if (path[i] != '.') return std::nullopt;
    ++i;
    expect_name = true;
  }
}

const Json* Resolve(const Json* root, std::string_view gbk_path) {
  if (root == nullptr) return nullptr;
  auto steps = ParsePath(platform::GbkToUtf8(gbk_path));
  if (!steps) return nullptr;
  const Json* current = root;
  for (const Step& step : *steps) {
    if (step.is_index) {
      if (!current->is_array() || step.index >= current->size()) return nullptr;
      current = &(*current)[step.index];
    } else {
      if (!current->is_object()) return nullptr;
      auto it = current->find(step.name);
      if (it == current->end()) return nullptr;
      current = &*it;
    }
  }
  return current;
}

// True when the arrays and objects of the JSON text nest no deeper than kJsonMaxDepth. Brackets
// inside strings do not count; a text that is not JSON may give any answer (the parser refuses
// it anyway). Keeps every later walk over the document, which recurses per level, bounded.
bool NestingWithinLimit(std::string_view utf8) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// The text of a value as ECMAScript's String() gives it (UTF-8). Recurses once per array level,
// which Parse bounds by kJsonMaxDepth.
void AppendText(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::string:
      out += value.get_ref<const std::string&>();
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      // Integers are kept exact (a long identifier reads back as the same number either way).
      std::int64_t i = value.is_number_unsigned() ? 0 : value.get<std::int64_t>();
      std::uint64_t u = value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
      double d = value.is_number_unsigned() ? static_cast<double>(u) : static_cast<double>(i);
      if (std::fabs(d) >= 1e21) {
        out += EcmaNumberText(d);
      } else {
        out += value.is_number_unsigned() ? std::to_string(u) : std::to_string(i);
      }
      break;
    }
    case Json::value_t::number_float:
      out += EcmaNumberText(value.get<double>());
      break;
    case Json::value_t::object:
      out += "[object Object]";
      break;
    case Json::value_t::array: {
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        AppendText(element, out);
      }
      break;
    }
    default:  // null, discarded
      break;
  }
}

}  // namespace

std::string EcmaNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string sign = value < 0 ? "-" : "";
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exp10 = std::atoi(sci.c_str() + e + 1);
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;  // value = 0.digits * 10^n
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, static_cast<std::size_t>(n)) + "." +
          digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    int shown = n - 1;
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += shown < 0 ? "e-" : "e+";
    out += std::to_string(shown < 0 ? -shown : shown);
  }
  return sign + out;
}

JsonDoc::JsonDoc() : impl_(std::make_unique<Impl>()) {}
JsonDoc::~JsonDoc() = default;
JsonDoc::JsonDoc(JsonDoc&&) noexcept = default;
JsonDoc& JsonDoc::operator=(JsonDoc&&) noexcept = default;

bool JsonDoc::Parse(std::string_view text) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->loaded = false;
  impl_->root = Json();
  if (text.empty()) return false;
  const std::string utf8 = platform::GbkToUtf8(text);
  if (!NestingWithinLimit(utf8)) return false;
  Json parsed = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || parsed.is_null()) return false;
  impl_->root = std::move(parsed);
  impl_->loaded = true;
  return true;
}

std::string JsonDoc::GetText(std::string_view path) const {
  const Json* value = Resolve(impl_ && impl_->loaded ? &impl_->root : nullptr, path);
  if (value == nullptr) return {};
  std::string utf8;
  AppendText(*value, utf8);
  return platform::Utf8ToGbk(utf8);
}

int JsonDoc::Count(std::string_view path) const {
  const Json* value = Resolve(impl_ && impl_->loaded ? &impl_->root : nullptr, path);
  if (value == nullptr || !value->is_array()) return 0;
  return static_cast<int>(value->size());
}

}  // namespace razi::web
