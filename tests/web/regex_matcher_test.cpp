/*
 * Checks RegexMatcher. Create compiles a pattern and runs it over a subject in one step, storing
 * the matches; MatchCount, MatchText, SubmatchText and Replace then read them using 1-based match
 * indices. The tables fix its dialect: case-insensitive, multiline and global by default,
 * character classes that treat GBK double-byte characters as one, lazy and bounded quantifiers, no
 * lookaround or back-references, and an optional #引号 marker for a double quote. Other tests pin
 * the limits that make Create refuse a pattern: bad syntax, too many groups, too large a program,
 * and global searches whose total work would grow faster than the subject. After a refusal there
 * are no matches, and Replace returns the subject unchanged.
 */
#include "web/regex_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace razi::web {
namespace {

// Collects matches 1 through MatchCount. Group 0 is the whole match, and indices start at 1.
std::vector<std::string> AllMatches(const RegexMatcher& m, int group = 0) {
  std::vector<std::string> out;
  for (int i = 1; i <= m.MatchCount(); ++i) out.push_back(m.SubmatchText(i, group));
  return out;
}

using Texts = std::vector<std::string>;

TEST(RegexMatcher, FindsMatchesAndSubmatches) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("a(.)c", "abc aXc"));
  EXPECT_EQ(m.MatchCount(), 2);
  EXPECT_EQ(m.MatchText(1), "abc");
  EXPECT_EQ(m.SubmatchText(2, 1), "X");
  EXPECT_EQ(m.SubmatchCount(), 1);
  // An index past the count, a group past SubmatchCount and index 0 all read as empty text rather
  // than failing.
  EXPECT_EQ(m.MatchText(3), "");
  EXPECT_EQ(m.SubmatchText(1, 2), "");
  EXPECT_EQ(m.MatchText(0), "");
}

TEST(RegexMatcher, PatternTable) {
  struct Case {
    const char* pattern;
    std::string subject;
    Texts expected;  // whole matches, global, case-insensitive, multiline
  } cases[] = {
      {"<(.+?)>", "<a><b>", {"<a>", "<b>"}},
      {"<(.+)>", "<a><b>", {"<a><b>"}},
      {"a|ab", "ab", {"a"}},  // first alternative wins, not the longest
      {"ABC", "xabcx", {"abc"}},
      {"^b", "a\nb\nb", {"b", "b"}},
      {"a$", "a\na", {"a", "a"}},
      {"a.b", "a\nb a-b", {"a-b"}},
      {"[^\\x20-\\x7f]+", "ab你好cd", {"你好"}},
      {"你.c", "你好c", {"你好c"}},
      {"[\\u4e00-\\u9fa5]{2}", "x中文字y", {"中文"}},
      {"\\d{3}-\\d+", "tel 010-1234 x", {"010-1234"}},
      {"a{2,3}", "aaaa", {"aaa"}},
      {"a{2,}?", "aaaa", {"aa", "aa"}},
      {"\\bfoo\\b", "foo foobar afoo foo", {"foo", "foo"}},
      {"\\Bo", "foo o", {"o", "o"}},
      {"x*", "ab", {"", "", ""}},
      {"\\s+",
       "a \t\xA1\xA1"
       "b",
       {" \t\xA1\xA1"}},  // U+3000 is white space
      {"\\w+", "ab_1 你好", {"ab_1"}},
      {"[a-c]+", "xAbCx", {"AbC"}},
      {"[^abc]", "abcd", {"d"}},
      {"(?:ab)+", "ababx", {"abab"}},
      {"a{,2}", "a{,2}", {"a{,2}"}},  // not a quantifier: literal braces
      {"\\.\\*\\\\", "a.*\\b", {".*\\"}},
      {"[\\]]", "a]b", {"]"}},
      {"[-a]+", "a-b", {"a-"}},
      {"(a*)*b", "aab", {"aab"}},
      {"\\u0041\\x42", "ab", {"ab"}},
      {"\\cJ", "a\nb", {"\n"}},
      {"[]", "abc", {}},
      {"[^]", "ab", {"a", "b"}},
  };
  for (const auto& c : cases) {
    RegexMatcher m;
    ASSERT_TRUE(m.Create(c.pattern, c.subject)) << c.pattern;
    EXPECT_EQ(AllMatches(m), c.expected) << c.pattern;
  }
}

TEST(RegexMatcher, Options) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("abc", "ABC abc", /*case_sensitive=*/true));
  EXPECT_EQ(AllMatches(m), Texts{"abc"});
  // With multiline off, ^ anchors only at the start of the subject, so the b after the newline is
  // not found.
  ASSERT_TRUE(m.Create("^b", "a\nb", false, /*multiline=*/false));
  EXPECT_EQ(m.MatchCount(), 0);
  // With global off, only the first match is kept.
  ASSERT_TRUE(m.Create("a\\d", "a1 a2 a3", false, true, /*global=*/false));
  EXPECT_EQ(AllMatches(m), Texts{"a1"});
  // With quote_marker on, #引号 in the pattern matches a double quote character.
  ASSERT_TRUE(m.Create("x#引号y", "x\"y", false, true, true, /*quote_marker=*/true));
  EXPECT_EQ(m.MatchCount(), 1);
  ASSERT_TRUE(m.Create("x#引号y", "x#引号y"));  // without the option the marker is literal
  EXPECT_EQ(m.MatchCount(), 1);
}

TEST(RegexMatcher, DrawingResultAddresses) {
  std::string poll =
      R"({"data":{"images":[{"src":"https://p.example/1.jpg?a=1\u0026b=2","wmkSrc":"w1"},)"
      R"({"SRC":"https://p.example/2.jpg","wmkSrc":"w2"}]}})";
  RegexMatcher m;
  // Case-insensitive, so SRC also matches; multiline off; global; marker on. The lazy group stops
  // at the first quote, comma, quote before wmkSrc. The backslash-u sequence in the subject is
  // literal text and is kept as is.
  ASSERT_TRUE(m.Create("src#引号:#引号(.*?)#引号,#引号wmkSrc", poll, false, false, true, true));
  EXPECT_EQ(AllMatches(m, 1),
            (Texts{"https://p.example/1.jpg?a=1\\u0026b=2", "https://p.example/2.jpg"}));
}

TEST(RegexMatcher, UnmatchedGroupsAreEmpty) {
  RegexMatcher m;
  // SubmatchCount counts the pattern's groups, here 2, and the group on the branch not taken reads
  // as empty.
  ASSERT_TRUE(m.Create("(a)|(b)", "b"));
  EXPECT_EQ(m.SubmatchCount(), 2);
  EXPECT_EQ(m.SubmatchText(1, 1), "");
  EXPECT_EQ(m.SubmatchText(1, 2), "b");
  ASSERT_TRUE(m.Create("(a)", "xyz"));
  EXPECT_EQ(m.MatchCount(), 0);
  // With no match, SubmatchCount is 0 even though the pattern has a group.
  EXPECT_EQ(m.SubmatchCount(), 0);
}

TEST(RegexMatcher, InvalidPatternsAreRefused) {
  // Covers unbalanced parentheses, a reversed count or range, quantifiers with nothing to repeat
  // or stacked on each other, an unclosed class, lookbehind and lookahead, a back-reference, a
  // trailing backslash, and a count above 1000.
  for (const char* bad : {"(", "a)", "a{2,1}", "*a", "a**", "[b-a]", "[abc", "(?<=a)b", "(?=a)",
                          "(a)\\1", "\\", "a{1001}"}) {
    RegexMatcher m;
    EXPECT_FALSE(m.Create(bad, "aaa")) << bad;
    EXPECT_EQ(m.MatchCount(), 0) << bad;
    EXPECT_EQ(m.Replace("x"), "aaa") << bad;
  }
  // Five hundred nested groups also exceed the 99 groups allowed below, so this must be refused.
  std::string deep(500, '(');
  deep += "a" + std::string(500, ')');
  RegexMatcher m;
  EXPECT_FALSE(m.Create(deep, "a"));
}

// $n inserts group n, $& the whole match, $` and $' the text before and after the match, and $$ a
// single dollar. A group that does not exist (such as $2 or $0) and a trailing $ are kept
// literally.
TEST(RegexMatcher, Replace) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool global;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"(\\w+)@(\\w+)", "me@home you@work", true, "$2 at $1", "home at me work at you"},
      {"(\\w+)@(\\w+)", "me@home you@work", false, "$2 at $1", "home at me you@work"},
      {"o", "foo", true, "[$&]", "f[o][o]"},
      {"b", "abc", true, "$`|$'", "aa|cc"},
      {"b", "abc", true, "$$1", "a$1c"},
      {"(b)", "abc", true, "$2$0$", "a$2$0$c"},
      {"好", "你好吗", true, "坏", "你坏吗"},
      {"x", "abc", true, "y", "abc"},
  };
  for (const auto& c : cases) {
    RegexMatcher m;
    ASSERT_TRUE(m.Create(c.pattern, c.subject, false, true, c.global)) << c.pattern;
    EXPECT_EQ(m.Replace(c.replacement), c.expected) << c.pattern << " " << c.replacement;
  }
}

TEST(RegexMatcher, WorkStaysLinearInTheSubject) {
  RegexMatcher m;
  // Every search's failing ".*b" runs to the end of the subject, and each finds one "a": the
  // searches together would visit the subject once per match. Refused instead.
  const std::string run(16000, 'a');
  EXPECT_FALSE(m.Create(".*b|a", run));
  EXPECT_EQ(m.MatchCount(), 0);
  EXPECT_EQ(m.Replace("x"), run);
  // The same pattern over a short subject, and as the first match only, still runs.
  ASSERT_TRUE(m.Create(".*b|a", "aaa"));
  EXPECT_EQ(m.MatchCount(), 3);
  ASSERT_TRUE(m.Create(".*b|a", run, false, true, false));
  EXPECT_EQ(m.MatchCount(), 1);
  // Ordinary global patterns over long subjects keep every match.
  ASSERT_TRUE(m.Create("a", run));
  EXPECT_EQ(m.MatchCount(), 16000);
  ASSERT_TRUE(m.Create("x*", run));  // an empty match at every position
  EXPECT_EQ(m.MatchCount(), 16001);
  // 2000 lines, each with a greedy (.*) that must back off to the > before the number. Each search
  // still stays within its own line, since a dot does not cross a newline.
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "<a href=x>" + std::to_string(i) + "</a> tail\n";
  ASSERT_TRUE(m.Create("<a (.*)>(\\d+)<", lines));
  EXPECT_EQ(m.MatchCount(), 2000);
  EXPECT_EQ(m.SubmatchText(2000, 2), "1999");
}

TEST(RegexMatcher, PatternsBeyondTheMemoryBoundsAreRefused) {
  auto groups = [](int n) {
    std::string p;
    for (int i = 0; i < n; ++i) p += "()";
    return p;
  };
  RegexMatcher m;
  // 99 groups are accepted and 100 refused, so the group limit sits exactly between them.
  EXPECT_TRUE(m.Create(groups(99) + "a", "a"));
  EXPECT_EQ(m.SubmatchCount(), 99);
  EXPECT_FALSE(m.Create(groups(100) + "a", "a"));
  // Five hundred empty groups repeated 99 times: about a kilobyte of pattern.
  EXPECT_FALSE(m.Create("(?:" + groups(500) + "){99}", "a"));
  // A long program is fine with few groups, refused with many (its thread lists would hold
  // program size times 2 (groups + 1) positions).
  EXPECT_TRUE(m.Create(groups(9) + "(?:a{1000}){3}", "b"));
  EXPECT_FALSE(m.Create(groups(99) + "(?:a{1000}){3}", "b"));
}

TEST(RegexMatcher, MegabyteSubjectDoesNotExhaustTheStack) {
  std::string subject;
  while (subject.size() < (1u << 20)) subject += "abcx";
  RegexMatcher m;
  ASSERT_TRUE(m.Create("a(.)c", subject));
  EXPECT_EQ(m.MatchCount(), static_cast<int>(subject.size() / 4));
  // Patterns that make a recursive engine recurse once per character.
  ASSERT_TRUE(m.Create("(a|b|c|x)*$", subject, false, false));
  // Multiline is off, so $ is the end of the subject and the repeated group spans all of it.
  EXPECT_EQ(m.MatchText(1).size(), subject.size());
  // The lazy group tries every length before failing, and the subject has no z, so there is no
  // match.
  ASSERT_TRUE(m.Create("^(.*?)z", subject));
  EXPECT_EQ(m.MatchCount(), 0);
  std::string chinese;
  while (chinese.size() < (1u << 20)) chinese += "你好";
  ASSERT_TRUE(m.Create("[^\\x20-\\x7f]+", chinese));
  EXPECT_EQ(m.MatchText(1), chinese);
}

}  // namespace
}  // namespace razi::web
