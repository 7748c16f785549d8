// RegexMatcher: ECMAScript-style regular expressions over GBK texts.
//
// The pattern runs on the Unicode characters of the texts (not on GBK bytes), on an automaton
// that keeps no recursion and no backtracking. One search is one pass over the subject. Global
// matching searches again after each match; all searches together may visit at most 16 positions
// per character of the subject, and a pattern that would need more (one whose failing
// alternatives run far past its matches, such as ".*b|a" over a long run of "a") is refused for
// that subject. So time is linear in the subject, and memory is bounded by the limits on the
// pattern (at most 99 capture groups, and a compiled program whose thread lists stay within a
// few megabytes) besides the decoded subject and the matches kept (at most 4 Mi capture
// values): a megabyte-long web answer is as safe as a short one.
//
// Syntax: literals and escapes (\n \r \t \f \v \0 \xHH \uHHHH \cX, escaped punctuation), ".",
// classes [...] with ranges and negation, \d \D \w \W \s \S, anchors ^ $ \b \B, groups (...) and
// (?:...), alternation |, quantifiers * + ? {n} {n,} {n,m} and their lazy forms. Back-references
// and look-around assertions are not supported: such a pattern counts as invalid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace razi::web {

class RegexMatcher {
 public:
  // Compiles the pattern and collects its matches in the subject. With quote_marker set, the
  // quote marker (kQuoteMarker) in the pattern stands for a double quote. True when the pattern
  // could be run (also when it found nothing); false, with no matches, when it is invalid, beyond
  // the limits above, or would need more than linear time or the kept-match bound on this
  // subject.
  bool Create(std::string_view pattern, std::string_view subject, bool case_sensitive = false,
              bool multiline = true, bool global = true, bool quote_marker = false);

  int MatchCount() const;
  // Whole text of match i (from 1); empty when there is no such match.
  std::string MatchText(int i) const;
  // Capture group j of match i (both from 1); empty for an unmatched group or out of range.
  std::string SubmatchText(int i, int j) const;
  // Number of capture groups of the first match (0 when nothing matched).
  int SubmatchCount() const;
  // The subject with every match (the first only, when not global) replaced. In the replacement
  // "$n" / "$nn" is capture group n, "$&" the match, "$`" and "$'" the text before and after
  // it, "$$" a dollar sign. Without a valid pattern the subject comes back unchanged.
  std::string Replace(std::string_view replacement) const;

 private:
  std::string subject_;
  int groups_ = 0;
  // Byte offsets into subject_: for each match, 2 * (groups_ + 1) values, -1 when unset.
  std::vector<long> spans_;
  bool valid_ = false;
  bool global_ = true;
};

}  // namespace razi::web
