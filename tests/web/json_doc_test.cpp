/*
 * Checks JsonDoc's parse and path reads. GetText walks dotted member names and [n] indexes from
 * the root and renders the value found as text. Count gives an array's length, and any failed
 * Parse leaves an empty document. Also checks the nesting limit and the number texts made by
 * EcmaNumberText.
 */
#include "web/json_doc.h"

#include <gtest/gtest.h>

#include <string>

namespace razi::web {
namespace {

TEST(JsonDoc, ReadsPaths) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(R"({"code":200,"data":{"info":{"text":"hi"},"国标":"GB",
      "list":[1,"a",null,true,[2,3],{"x":1}],"esc":"a\u0026b\n","cn":"\u4f60\u597d"},
      "rw":[{"text":"t0"},{"text":"t1"}],"f":1.5,"neg":-3,"nul":null})"));
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"data.info.text", "hi"},
      {"code", "200"},
      {"data.info", "[object Object]"},
      {"data.none.text", ""},
      {"data.国标", "GB"},
      {"data.list", "1,a,,true,2,3,[object Object]"},
      {"data.list[1]", "a"},
      {"data.list[4][1]", "3"},
      {"data.list[9]", ""},
      {"data.esc", "a&b\n"},
      {"data.cn", "你好"},
      {"rw[1].text", "t1"},
      {"rw[0]", "[object Object]"},
      {"f", "1.5"},
      {"neg", "-3"},
      {"nul", ""},
      {"code.x", ""},        // through a non-object
      {"data[0]", ""},       // index on an object
      {"Code", ""},          // names are case-sensitive
      {"data..info", ""},    // not a path
      {"data.list[x]", ""},  // not an index
      {"", "[object Object]"},
  };
  for (const auto& c : cases) EXPECT_EQ(doc.GetText(c.path), c.expected) << c.path;
  // Only arrays have a count, so an object or a missing path gives 0.
  EXPECT_EQ(doc.Count("rw"), 2);
  EXPECT_EQ(doc.Count("data.list"), 6);
  EXPECT_EQ(doc.Count("data.list[4]"), 2);
  EXPECT_EQ(doc.Count("data"), 0);  // an object
  EXPECT_EQ(doc.Count("missing"), 0);
}

// A path may begin with an index, and the empty path is the root itself.
TEST(JsonDoc, RootArrayAndIndexFirstPaths) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(R"([{"url":"a"},{"url":"b"}])"));
  EXPECT_EQ(doc.GetText("[1].url"), "b");
  EXPECT_EQ(doc.Count(""), 2);
  EXPECT_EQ(doc.GetText(""), "[object Object],[object Object]");
}

// Each failed parse clears what the last good parse held. A bare null is refused as a document,
// while string and boolean roots are accepted.
TEST(JsonDoc, FailedParseLeavesAnEmptyDocument) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(R"({"code":"200"})"));
  for (const char* bad : {"", "null", "{\"code\":", "<html>502</html>", "{} trailing"}) {
    EXPECT_FALSE(doc.Parse(bad)) << bad;
    EXPECT_EQ(doc.GetText("code"), "") << bad;
    EXPECT_EQ(doc.Count(""), 0) << bad;
  }
  JsonDoc never_parsed;
  EXPECT_EQ(never_parsed.GetText(""), "");
  EXPECT_TRUE(doc.Parse("\"plain\""));
  EXPECT_EQ(doc.GetText(""), "plain");
  EXPECT_TRUE(doc.Parse(" false "));
  EXPECT_EQ(doc.GetText(""), "false");
}

// A web answer nested as deep as the reader allows, or one level deeper.
std::string NestedAnswer(std::size_t levels) {
  // The answer holds `levels` arrays inside two objects, so its depth is levels + 2.
  return R"({"data":{"name":)" + std::string(levels, '[') + "1" + std::string(levels, ']') + "}}";
}

// kJsonMaxDepth - 2 arrays plus the two objects reach the limit exactly and parse, while one more
// array is refused.
TEST(JsonDoc, DeeplyNestedAnswersAreMalformed) {
  JsonDoc doc;
  // The two objects around the arrays count as levels too.
  ASSERT_TRUE(doc.Parse(NestedAnswer(kJsonMaxDepth - 2)));
  EXPECT_EQ(doc.GetText("data.name"), "1");
  EXPECT_FALSE(doc.Parse(NestedAnswer(kJsonMaxDepth - 1)));
  EXPECT_EQ(doc.GetText("data.name"), "");
  // Far deeper answers are refused without exhausting the stack.
  for (std::size_t levels : {20000u, 100000u}) {
    EXPECT_FALSE(doc.Parse(NestedAnswer(levels))) << levels;
    EXPECT_EQ(doc.GetText("data.name"), "") << levels;
  }
  // Brackets inside strings are text, not levels.
  const std::string text = "\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"";
  ASSERT_TRUE(doc.Parse(R"({"a":)" + text + "}"));
  EXPECT_EQ(doc.GetText("a").size(), 2001u);
}

TEST(JsonDoc, ParsesGbkTextWithChineseMembers) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse("{\"名字\":\"小明\",\"list\":[\"甲\",\"乙\"]}"));
  EXPECT_EQ(doc.GetText("名字"), "小明");
  EXPECT_EQ(doc.GetText("list"), "甲,乙");
}

TEST(EcmaNumberText, FollowsNumberToString) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {200, "200"},
      {0, "0"},
      {-0.0, "0"},
      {-3, "-3"},
      {1.5, "1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.2345e30, "1.2345e+30"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-10, "-2.5e-10"},
      {12.0, "12"},
      {0.5, "0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(EcmaNumberText(c.value), c.expected) << c.value;
}

// Numbers read from a document use the same text: 2.50 gives "2.5" and 1E-7 gives "1e-7".
TEST(JsonDoc, NumberTextsOfAnswers) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(
      R"({"a":1.0,"b":1e3,"c":2.50,"d":1e21,"e":12345678901,"f":-0,"g":0.000001,"h":1E-7})"));
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {{"a", "1"},           {"b", "1000"}, {"c", "2.5"},      {"d", "1e+21"},
               {"e", "12345678901"}, {"f", "0"},    {"g", "0.000001"}, {"h", "1e-7"}};
  for (const auto& c : cases) EXPECT_EQ(doc.GetText(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace razi::web
