/*
 * Runs ECMAScript-style regular expressions over GBK text. Parser turns the pattern's code points
 * into a tree of Node values, and Compiler flattens the tree into Program instructions. Matcher
 * runs those instructions as a Pike VM: a breadth-first simulation that keeps at most one thread
 * per instruction, so its work per character is bounded by the program size. RegexMatcher::Create
 * runs the whole pipeline once and stores each match's capture spans as byte offsets into its copy
 * of the subject; the getters and Replace only read them. Limits on depth, repetition, program
 * size, thread cells, visits and kept spans make oversized work end in a failed Create.
 */
#include "web/regex_matcher.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/text.h"
#include "platform/platform.h"
#include "web/text_extract.h"

namespace razi::web {
namespace {

// ---- Characters ----------------------------------------------------------------------------

// Decodes UTF-8 into code points; malformed bytes become U+FFFD one at a time.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // Lead bytes 0x80–0xC1 get length 0 and are always replaced. Only one byte is consumed on a
    // failure, so the following bytes are tried again as new leads. Example: bytes E4 41 give
    // U+FFFD, then 'A'.
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    bool ok = len > 0 && i + len <= s.size();
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (std::size_t k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// A GBK text as code points, with the byte offset of each character (and of the end).
struct DecodedText {
  // Holds one code point per GBK character.
  std::vector<char32_t> chars;
  // Holds one more entry than chars, so index chars.size() maps to the byte length of the text.
  std::vector<long> offsets;
};

DecodedText DecodeGbk(std::string_view text) {
  DecodedText d;
  for (std::size_t pos = 0; pos < text.size(); pos += GbkCharLength(text, pos))
    d.offsets.push_back(static_cast<long>(pos));
  d.offsets.push_back(static_cast<long>(text.size()));
  const std::size_t count = d.offsets.size() - 1;
  d.chars = DecodeUtf8(platform::GbkToUtf8(text));
  // The whole-text conversion is kept only if it gives exactly one code point per GBK character.
  // Otherwise the indexes of chars and offsets would no longer line up.
  if (d.chars.size() == count) return d;
  // Some bytes did not convert one character for one: decode character by character.
  d.chars.clear();
  d.chars.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view one = text.substr(static_cast<std::size_t>(d.offsets[i]),
                                       static_cast<std::size_t>(d.offsets[i + 1] - d.offsets[i]));
    auto cps = DecodeUtf8(platform::GbkToUtf8(one));
    // A character that does not convert to exactly one code point becomes U+FFFD, so the two
    // vectors still line up index by index.
    d.chars.push_back(cps.size() == 1 ? cps[0] : 0xFFFD);
  }
  return d;
}

char32_t FoldCase(char32_t c) {
  // Lowers ASCII, Latin-1 capitals except 0xD7, Greek capitals except 0x3A2, and Cyrillic
  // 0x410–0x42F and fullwidth Latin capitals, each by 32. Cyrillic 0x400–0x40F moves by 80. Every
  // other code point is returned unchanged.
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
    return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t UpperCase(char32_t c) {
  // Inverse of FoldCase over the same ranges. It is used only by class matching, so that a range
  // written in capitals also matches lower-case input.
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
    return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// ASCII only, so \w, \W, \b and \B treat every Chinese character as a non-word character.
bool IsWord(char32_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}
// These four are the characters that '.' refuses and that multiline ^ and $ stop at.
bool IsLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// ---- Program -------------------------------------------------------------------------------

struct CharClass {
  // A class matches when any range or any escape flag accepts the character; negated then flips
  // the result. Examples: [\d\W] sets two flags, and [^a-z] is ranges plus negated.
  std::vector<std::pair<char32_t, char32_t>> ranges;
  bool digit = false, not_digit = false, word = false, not_word = false, space = false,
       not_space = false;
  bool negated = false;

  // Adds the class of an escape letter (\d \D \w \W \s \S); false for any other letter.
  bool AddEscape(char32_t letter) {
    switch (letter) {
      case 'd':
        digit = true;
        return true;
      case 'D':
        not_digit = true;
        return true;
      case 'w':
        word = true;
        return true;
      case 'W':
        not_word = true;
        return true;
      case 's':
        space = true;
        return true;
      case 'S':
        not_space = true;
        return true;
      default:
        return false;
    }
  }

  bool ContainsExact(char32_t c) const {
    for (const auto& [lo, hi] : ranges)
      if (c >= lo && c <= hi) return true;
    return (digit && IsDigit(c)) || (not_digit && !IsDigit(c)) || (word && IsWord(c)) ||
           (not_word && !IsWord(c)) || (space && IsSpace(c)) || (not_space && !IsSpace(c));
  }
  bool Matches(char32_t c, bool icase) const {
    // With icase the character is tried as it is, folded and upper-cased, so [a-z] accepts 'Q' and
    // [A-Z] accepts 'q'. Negation applies afterwards, so [^a] rejects 'A' under icase.
    bool in =
        ContainsExact(c) || (icase && (ContainsExact(FoldCase(c)) || ContainsExact(UpperCase(c))));
    return in != negated;
  }
};

// kSplit forks to x first and y second, and x has priority. kJmp goes to x. kSave writes the
// position into slot x. kClass uses x as the class index. Only kChar, kAny and kClass consume
// input.
enum class Op : std::uint8_t { kChar, kAny, kClass, kSplit, kJmp, kSave, kAssert, kMatch };
enum class Assertion : std::uint8_t { kLineStart, kLineEnd, kWordBoundary, kNotWordBoundary };

struct Inst {
  Op op;
  Assertion assertion = Assertion::kLineStart;
  char32_t c = 0;
  int x = 0, y = 0;  // jump targets, save slot, or class index
};

// groups counts the capturing groups; group 0, the whole match, is not counted but always has
// slots 0 and 1.
struct Program {
  std::vector<Inst> insts;
  std::vector<CharClass> classes;
  int groups = 0;
};

// ---- Parser: pattern -> syntax tree ---------------------------------------------------------

struct Node {
  // children are indexes into the shared nodes vector, which Parser::Add fills in the order the
  // nodes are finished.
  enum Kind { kEmpty, kChar, kAny, kClass, kGroup, kConcat, kAlt, kRepeat, kAssert };
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  char32_t c = 0;
  int index = 0;         // class index, or capture number (0 = not capturing)
  int min = 0, max = 0;  // max -1 = unbounded
  bool greedy = true;
  Assertion assertion = Assertion::kLineStart;
  std::vector<int> children;
};

// Group nesting allowed while parsing. The compiler allows four times this because one group adds
// several levels of Gen recursion: group, alternation, sequence and repeat.
constexpr int kMaxDepth = 200;
// Each copy of a repeat is emitted separately, so this bounds the size that a single {n,m} can add
// to the program.
constexpr int kMaxRepeat = 1000;
// The program is checked against this both during generation and at the end.
constexpr std::size_t kMaxProgram = 100000;
// Capture groups, enough for every "$nn" of a replacement.
constexpr int kMaxGroups = 99;
// Capture slots of one thread list: instructions times 2 (groups + 1). Bounds the matcher's
// memory (1 MB per list) and its work per position of the subject, whatever the pattern.
constexpr std::size_t kMaxThreadCells = std::size_t{1} << 17;
// Positions all searches of one subject may visit together, per character of the subject. One
// search visits each position at most once; global matching searches again from the end of
// each match, and a pattern whose failing alternatives run far past its matches would visit the
// same positions again and again.
constexpr std::size_t kVisitsPerCharacter = 16;
// Capture values kept for all matches together (32 MB).
constexpr std::size_t kMaxKeptSpans = std::size_t{1} << 22;

// Recursive descent over code points: alternation, then sequence, then quantified atom, then atom.
// Parse fails unless the whole pattern is consumed, so a stray ')' as in "a)" stops the sequence
// early and is rejected.
class Parser {
 public:
  Parser(const std::vector<char32_t>& p, Program& prog) : p_(p), prog_(prog) {}

  std::optional<int> Parse(std::vector<Node>& nodes) {
    nodes_ = &nodes;
    auto root = ParseAlternation(0);
    if (!root || pos_ != p_.size()) return std::nullopt;
    return root;
  }

 private:
  bool AtEnd() const { return pos_ >= p_.size(); }
  char32_t Peek() const { return p_[pos_]; }

  int Add(Node node) {
    nodes_->push_back(std::move(node));
    return static_cast<int>(nodes_->size() - 1);
  }

  std::optional<int> ParseAlternation(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    auto first = ParseSequence(depth);
    if (!first) return std::nullopt;
    // A single sequence is returned as it is, with no kAlt node around it.
    if (AtEnd() || Peek() != '|') return first;
    Node alt{Node::kAlt};
    alt.children.push_back(*first);
    while (!AtEnd() && Peek() == '|') {
      ++pos_;
      auto next = ParseSequence(depth);
      if (!next) return std::nullopt;
      alt.children.push_back(*next);
    }
    return Add(std::move(alt));
  }

  std::optional<int> ParseSequence(int depth) {
    // An empty sequence still yields an empty kConcat, so "a|", "|b" and "()" are valid and match
    // the empty text.
    Node seq{Node::kConcat};
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      auto atom = ParseQuantified(depth);
      if (!atom) return std::nullopt;
      seq.children.push_back(*atom);
    }
    return Add(std::move(seq));
  }

  // Reads {n}, {n,} or {n,m} at pos_; leaves pos_ unchanged when it is not one.
  bool ParseBraces(int& min, int& max) {
    // Examples: "{3}" gives 3,3; "{3,}" gives 3,-1; "{2,5}" gives 2,5. "{,5}" is not a quantifier,
    // because the lower bound needs digits.
    std::size_t p = pos_ + 1;
    auto number = [&](int& out) {
      std::size_t start = p;
      long v = 0;
      while (p < p_.size() && IsDigit(p_[p])) {
        // Each number is capped at 1000000 so long digit runs cannot overflow. Such values are
        // then rejected by the kMaxRepeat check.
        v = std::min<long>(v * 10 + (p_[p] - '0'), 1000000);
        ++p;
      }
      out = static_cast<int>(v);
      return p > start;
    };
    if (!number(min)) return false;
    max = min;
    if (p < p_.size() && p_[p] == ',') {
      ++p;
      max = -1;
      if (p < p_.size() && IsDigit(p_[p]) && !number(max)) return false;
    }
    if (p >= p_.size() || p_[p] != '}') return false;
    pos_ = p + 1;
    return true;
  }

  std::optional<int> ParseQuantified(int depth) {
    auto atom = ParseAtom(depth);
    if (!atom) return std::nullopt;
    if (AtEnd()) return atom;
    int min = 0, max = 0;
    char32_t c = Peek();
    if (c == '*') {
      min = 0, max = -1, ++pos_;
    } else if (c == '+') {
      min = 1, max = -1, ++pos_;
    } else if (c == '?') {
      min = 0, max = 1, ++pos_;
    } else if (c == '{' && ParseBraces(min, max)) {
      // "{5,2}" is an error; an unbounded max of -1 is exempt from this check.
      if (max != -1 && max < min) return std::nullopt;
      if (min > kMaxRepeat || max > kMaxRepeat) return std::nullopt;
    } else {
      return atom;
    }
    Node rep{Node::kRepeat};
    rep.min = min;
    rep.max = max;
    if (!AtEnd() && Peek() == '?') {
      rep.greedy = false;
      ++pos_;
    }
    // A second quantifier, as in "a**" or "a+?*", is rejected. A single trailing '?' is taken
    // above as the lazy marker.
    if (!AtEnd() && (Peek() == '*' || Peek() == '+' || Peek() == '?')) return std::nullopt;
    rep.children.push_back(*atom);
    return Add(std::move(rep));
  }

  std::optional<int> ParseAtom(int depth) {
    // Only reached with pos_ inside the pattern, because ParseSequence checks AtEnd before
    // calling.
    char32_t c = Peek();
    switch (c) {
      case '(': {
        ++pos_;
        int capture = 0;
        if (!AtEnd() && Peek() == '?') {
          if (pos_ + 1 < p_.size() && p_[pos_ + 1] == ':') {
            pos_ += 2;
          } else {
            return std::nullopt;  // look-around and named groups are not supported
          }
        } else {
          if (prog_.groups >= kMaxGroups) return std::nullopt;
          // Groups are numbered by their opening parenthesis, so in "(a(b))" the outer group is 1
          // and the inner one is 2.
          capture = ++prog_.groups;
        }
        auto inner = ParseAlternation(depth + 1);
        if (!inner || AtEnd() || Peek() != ')') return std::nullopt;
        ++pos_;
        Node group{Node::kGroup};
        group.index = capture;
        group.children.push_back(*inner);
        return Add(std::move(group));
      }
      case '[':
        return ParseClass();
      case '.':
        ++pos_;
        return Add(Node{Node::kAny});
      case '^':
      case '$': {
        ++pos_;
        Node a{Node::kAssert};
        a.assertion = c == '^' ? Assertion::kLineStart : Assertion::kLineEnd;
        return Add(std::move(a));
      }
      case '*':
      case '+':
      case '?':
        return std::nullopt;  // nothing to repeat
      case '{': {
        int min = 0, max = 0;
        std::size_t save = pos_;
        // A brace that forms a valid quantifier at atom position, as in "{2}", is an error. Any
        // other '{', as in "a{" or "{x}", is an ordinary character.
        if (ParseBraces(min, max)) return std::nullopt;  // nothing to repeat
        pos_ = save + 1;
        return Literal('{');
      }
      case '\\':
        return ParseEscape();
      default:
        ++pos_;
        return Literal(c);
    }
  }

  int Literal(char32_t c) {
    Node n{Node::kChar};
    n.c = c;
    return Add(std::move(n));
  }

  int ClassNode(CharClass cls) {
    prog_.classes.push_back(std::move(cls));
    Node n{Node::kClass};
    n.index = static_cast<int>(prog_.classes.size() - 1);
    return Add(std::move(n));
  }

  // Reads `count` hexadecimal digits at pos_; nullopt (pos_ unchanged) when they are not there.
  std::optional<char32_t> Hex(std::size_t count) {
    if (pos_ + count > p_.size()) return std::nullopt;
    char32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char32_t h = p_[pos_ + i];
      int d = IsDigit(h)               ? static_cast<int>(h - '0')
              : (h >= 'a' && h <= 'f') ? static_cast<int>(h - 'a' + 10)
              : (h >= 'A' && h <= 'F') ? static_cast<int>(h - 'A' + 10)
                                       : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(d);
    }
    pos_ += count;
    return v;
  }

  // A character escape after the backslash (pos_ at the letter); the class escapes are handled
  // by the callers. Returns the character.
  std::optional<char32_t> CharacterEscape(bool in_class) {
    // \0 gives NUL, while \1 to \9 fail. Any other character escapes to itself, so "\." matches a
    // dot.
    char32_t e = p_[pos_++];
    switch (e) {
      case 'n':
        return U'\n';
      case 'r':
        return U'\r';
      case 't':
        return U'\t';
      case 'f':
        return U'\f';
      case 'v':
        return U'\v';
      case '0':
        return U'\0';
      case 'b':
        if (in_class) return U'\b';
        return std::nullopt;
      case 'x': {
        auto v = Hex(2);
        // Without enough hex digits the letter stands alone, so "\xZ1" matches "xZ1".
        return v ? *v : U'x';
      }
      case 'u': {
        auto v = Hex(4);
        return v ? *v : U'u';
      }
      case 'c':
        if (!AtEnd() && ((Peek() >= 'a' && Peek() <= 'z') || (Peek() >= 'A' && Peek() <= 'Z')))
          return p_[pos_++] % 32;
        // Moving back makes the 'c' be read again as an ordinary character, so "\c1" matches a
        // backslash followed by "c1".
        --pos_;  // "\c" alone is a backslash followed by c
        return U'\\';
      default:
        if (IsDigit(e)) return std::nullopt;  // back-references are not supported
        return e;
    }
  }

  std::optional<int> ParseEscape() {
    ++pos_;
    if (AtEnd()) return std::nullopt;
    char32_t e = Peek();
    CharClass cls;
    // \d, \w, \s and their negations become a class node with one flag set.
    if (cls.AddEscape(e)) {
      ++pos_;
      return ClassNode(std::move(cls));
    }
    if (e == 'b' || e == 'B') {
      ++pos_;
      Node a{Node::kAssert};
      // \b is an assertion outside classes; CharacterEscape turns it into backspace only inside a
      // class.
      a.assertion = e == 'b' ? Assertion::kWordBoundary : Assertion::kNotWordBoundary;
      return Add(std::move(a));
    }
    auto c = CharacterEscape(false);
    if (!c) return std::nullopt;
    return Literal(*c);
  }

  std::optional<int> ParseClass() {
    ++pos_;  // '['
    CharClass cls;
    if (!AtEnd() && Peek() == '^') {
      cls.negated = true;
      ++pos_;
    }
    // One class item: a character (returned) or a class escape (added to cls, nullopt).
    auto item = [&](bool& ok) -> std::optional<char32_t> {
      // Only called with pos_ inside the pattern: the loop checks AtEnd, and the range branch
      // checks pos_ + 1.
      char32_t c = p_[pos_];
      if (c != '\\') {
        ++pos_;
        return c;
      }
      ++pos_;
      if (AtEnd()) {
        ok = false;
        return std::nullopt;
      }
      if (!cls.AddEscape(Peek())) {
        auto v = CharacterEscape(true);
        if (!v) ok = false;
        return v;
      }
      ++pos_;
      return std::nullopt;
    };
    while (!AtEnd() && Peek() != ']') {
      bool ok = true;
      auto lo = item(ok);
      if (!ok) return std::nullopt;
      // A range needs a plain character before the '-' and something other than ']' after it.
      // Examples: "[a-]" holds 'a' and '-'; "[\d-z]" holds the digit flag, '-' and 'z'; "[z-a]" is
      // an error.
      if (lo && pos_ + 1 < p_.size() && Peek() == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        auto hi = item(ok);
        if (!ok) return std::nullopt;
        if (hi) {
          if (*hi < *lo) return std::nullopt;
          cls.ranges.emplace_back(*lo, *hi);
          continue;
        }
        // A class escape after "-": both ends are plain characters.
        cls.ranges.emplace_back(*lo, *lo);
        cls.ranges.emplace_back(U'-', U'-');
        continue;
      }
      // A class escape as the item has already set its flag, so only a plain character adds a
      // range here. "[]" therefore matches nothing and "[^]" matches any character.
      if (lo) cls.ranges.emplace_back(*lo, *lo);
    }
    // A class without its closing ']' is an error.
    if (AtEnd()) return std::nullopt;
    ++pos_;  // ']'
    return ClassNode(std::move(cls));
  }

  const std::vector<char32_t>& p_;
  Program& prog_;
  std::vector<Node>* nodes_ = nullptr;
  std::size_t pos_ = 0;
};

// ---- Compiler: syntax tree -> instructions --------------------------------------------------

class Compiler {
 public:
  // Compile wraps the pattern between save 0 and save 1 and ends it with kMatch, so slots 0 and 1
  // hold the whole match. The thread-cell check bounds program size times slots. Example: 3 groups
  // give 8 slots, so at most 16384 instructions are allowed.
  Compiler(const std::vector<Node>& nodes, Program& prog, bool icase)
      : nodes_(nodes), prog_(prog), icase_(icase) {}

  bool Compile(int root) {
    Emit({Op::kSave, Assertion::kLineStart, 0, 0, 0});
    if (!Gen(root, 0)) return false;
    Emit({Op::kSave, Assertion::kLineStart, 0, 1, 0});
    Emit({Op::kMatch});
    const std::size_t slots = 2 * static_cast<std::size_t>(prog_.groups + 1);
    return prog_.insts.size() <= kMaxProgram && prog_.insts.size() * slots <= kMaxThreadCells;
  }

 private:
  int Emit(Inst inst) {
    prog_.insts.push_back(inst);
    return static_cast<int>(prog_.insts.size() - 1);
  }
  int Here() const { return static_cast<int>(prog_.insts.size()); }

  bool Gen(int index, int depth) {
    // Checked for each node, so deeply nested counted repeats stop as soon as the program grows
    // too large, not after it has been built in full.
    if (prog_.insts.size() > kMaxProgram || depth > 4 * kMaxDepth) return false;
    const auto& n = nodes_[static_cast<std::size_t>(index)];
    switch (n.kind) {
      case Node::kEmpty:
        return true;
      case Node::kChar:
        // Under icase the literal is stored folded; the matcher folds the input at the same point.
        Emit({Op::kChar, Assertion::kLineStart, icase_ ? FoldCase(n.c) : n.c});
        return true;
      case Node::kAny:
        Emit({Op::kAny});
        return true;
      case Node::kClass:
        Emit({Op::kClass, Assertion::kLineStart, 0, n.index});
        return true;
      case Node::kAssert:
        Emit({Op::kAssert, n.assertion});
        return true;
      case Node::kGroup:
        // Non-capturing groups have index 0 and emit no saves.
        if (n.index > 0) Emit({Op::kSave, Assertion::kLineStart, 0, 2 * n.index});
        if (!Gen(n.children[0], depth + 1)) return false;
        if (n.index > 0) Emit({Op::kSave, Assertion::kLineStart, 0, 2 * n.index + 1});
        return true;
      case Node::kConcat:
        for (int child : n.children)
          if (!Gen(child, depth + 1)) return false;
        return true;
      case Node::kAlt: {
        // split L1, next; L1: a; jmp end; next: split L2, ...
        std::vector<int> jumps;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          bool last = i + 1 == n.children.size();
          int split = last ? -1 : Emit({Op::kSplit});
          if (!last) prog_.insts[static_cast<std::size_t>(split)].x = Here();
          if (!Gen(n.children[i], depth + 1)) return false;
          if (!last) {
            jumps.push_back(Emit({Op::kJmp}));
            prog_.insts[static_cast<std::size_t>(split)].y = Here();
          }
        }
        // The jump targets are only known once every alternative has been emitted, so they are
        // filled in here.
        for (int j : jumps) prog_.insts[static_cast<std::size_t>(j)].x = Here();
        return true;
      }
      case Node::kRepeat: {
        int child = n.children[0];
        // The required copies are emitted in full. Example: x{2,4} emits x x, then two optional
        // copies.
        for (int i = 0; i < n.min; ++i)
          if (!Gen(child, depth + 1)) return false;
        if (n.max == -1) {
          // L: split body, out; body; jmp L
          int split = Emit({Op::kSplit});
          int body = Here();
          if (!Gen(child, depth + 1)) return false;
          Emit({Op::kJmp, Assertion::kLineStart, 0, split});
          SetSplit(split, body, Here(), n.greedy);
          return true;
        }
        // Optional copies, nested: (x(x(x)?)?)?
        std::vector<int> splits;
        for (int i = n.min; i < n.max; ++i) {
          splits.push_back(Emit({Op::kSplit}));
          if (!Gen(child, depth + 1)) return false;
        }
        int out = Here();
        // Each split's body is the copy right after it, and skipping any copy jumps to out past
        // all later ones. This keeps the optional copies nested and in order.
        for (int s : splits) SetSplit(s, s + 1, out, n.greedy);
        return true;
      }
    }
    return false;
  }

  void SetSplit(int split, int body, int out, bool greedy) {
    auto& inst = prog_.insts[static_cast<std::size_t>(split)];
    inst.x = greedy ? body : out;
    inst.y = greedy ? out : body;
  }

  const std::vector<Node>& nodes_;
  Program& prog_;
  bool icase_;
};

// ---- Matcher: Pike VM ------------------------------------------------------------------------

class ThreadList {
 public:
  // Sparse set. Contains checks that sparse_ points back at pc in dense_, so stale entries left by
  // Clear are harmless and sparse_ never needs clearing. caps_ holds one capture row of slots_
  // longs for each instruction.
  ThreadList(std::size_t program_size, std::size_t slots)
      : sparse_(program_size), caps_(program_size * slots), slots_(slots) {
    dense_.reserve(program_size);
  }
  bool Contains(int pc) const {
    std::size_t i = sparse_[static_cast<std::size_t>(pc)];
    return i < dense_.size() && dense_[i] == pc;
  }
  void Add(int pc) {
    sparse_[static_cast<std::size_t>(pc)] = dense_.size();
    dense_.push_back(pc);
  }
  void Clear() { dense_.clear(); }
  bool Empty() const { return dense_.empty(); }
  const std::vector<int>& Pcs() const { return dense_; }
  long* Caps(int pc) { return &caps_[static_cast<std::size_t>(pc) * slots_]; }

 private:
  std::vector<int> dense_;
  std::vector<std::size_t> sparse_;
  std::vector<long> caps_;
  std::size_t slots_;
};

// clist_ holds the threads at the current position and nlist_ those for the next one. work_ is the
// capture row being built while empty transitions are followed, and visits_left_ is shared by
// every Search of one Create.
class Matcher {
 public:
  // first_char_ is set only when the instruction right after the start save is kChar, which every
  // match must pass through. Under icase it is already folded, matching the input comparison.
  Matcher(const Program& prog, const std::vector<char32_t>& in, bool icase, bool multiline,
          std::size_t visit_budget)
      : prog_(prog),
        in_(in),
        icase_(icase),
        multiline_(multiline),
        slots_(2 * static_cast<std::size_t>(prog.groups + 1)),
        clist_(prog.insts.size(), slots_),
        nlist_(prog.insts.size(), slots_),
        work_(slots_),
        visits_left_(visit_budget) {
    // A pattern that always begins with one literal character (after the start marker).
    if (prog.insts.size() > 1 && prog.insts[1].op == Op::kChar) first_char_ = prog.insts[1].c;
  }

  // Leftmost match at or after `start`, with ECMAScript priorities; caps of code point indexes.
  // One pass: a new thread starts at every position until a match is under way. False also when
  // the visit budget ran out (Exhausted()).
  bool Search(std::size_t start, std::vector<long>& caps) {
    // At each position with no match yet, a start thread is appended after the threads carried
    // over, so earlier starts keep priority and the leftmost match wins. After a match no new
    // threads start, and the search ends when no threads are left or the input ends.
    clist_.Clear();
    nlist_.Clear();
    bool matched = false;
    const std::size_t n = in_.size();
    for (std::size_t pos = start;; ++pos) {
      // Skips ahead only when no thread is running and nothing has matched, because otherwise live
      // threads must see every position.
      if (!matched && clist_.Empty() && first_char_) {
        // Nothing under way: go straight to the next place where the pattern can begin.
        const std::size_t from = pos;
        while (pos < n && (icase_ ? FoldCase(in_[pos]) : in_[pos]) != *first_char_) ++pos;
        if (!Spend(pos - from)) return false;
        // A pattern that begins with a character cannot match at the end of the input, so the
        // search stops there.
        if (pos == n) break;
      }
      // Each position costs one visit. The budget is 16 × (characters + 1) for all searches
      // together.
      if (!Spend(1)) return false;
      if (!matched) {
        // -1 marks a slot that was never saved, which the getters report as an unset group.
        std::fill(work_.begin(), work_.end(), -1L);
        AddThread(clist_, 0, pos);
      }
      if (clist_.Empty()) break;
      for (int pc : clist_.Pcs()) {
        const Inst& inst = prog_.insts[static_cast<std::size_t>(pc)];
        bool step = false;
        switch (inst.op) {
          case Op::kMatch:
            // Lower-priority threads are cut at the break below. Threads placed ahead of this one
            // have already stepped into nlist_, and a later kMatch from them overwrites caps; that
            // is how greedy and higher-priority alternatives win.
            caps.assign(clist_.Caps(pc), clist_.Caps(pc) + slots_);
            matched = true;
            break;
          case Op::kChar:
            step = pos < n && (icase_ ? FoldCase(in_[pos]) : in_[pos]) == inst.c;
            break;
          case Op::kAny:
            // '.' refuses line terminators, as in ECMAScript without the s flag.
            step = pos < n && !IsLineTerminator(in_[pos]);
            break;
          case Op::kClass:
            step = pos < n &&
                   prog_.classes[static_cast<std::size_t>(inst.x)].Matches(in_[pos], icase_);
            break;
          default:
            break;
        }
        if (inst.op == Op::kMatch) break;  // lower-priority threads are cut
        if (step) {
          // The stepped thread's captures become work_ before its empty transitions are followed
          // at the next position.
          std::copy(clist_.Caps(pc), clist_.Caps(pc) + slots_, work_.begin());
          AddThread(nlist_, pc + 1, pos + 1);
        }
      }
      // At the end of the input the last list has been checked for kMatch, so the search stops.
      if (pos >= n) break;
      std::swap(clist_, nlist_);
      nlist_.Clear();
    }
    return matched;
  }

  bool Exhausted() const { return exhausted_; }

 private:
  bool Spend(std::size_t visits) {
    if (visits > visits_left_) {
      exhausted_ = true;
      visits_left_ = 0;
      return false;
    }
    visits_left_ -= visits;
    return true;
  }

  bool Check(Assertion a, std::size_t pos) const {
    const std::size_t n = in_.size();
    switch (a) {
      case Assertion::kLineStart:
        // Without multiline, ^ holds only at position 0 and $ only at the end.
        return pos == 0 || (multiline_ && IsLineTerminator(in_[pos - 1]));
      case Assertion::kLineEnd:
        return pos == n || (multiline_ && IsLineTerminator(in_[pos]));
      case Assertion::kWordBoundary:
      case Assertion::kNotWordBoundary: {
        bool before = pos > 0 && IsWord(in_[pos - 1]);
        bool after = pos < n && IsWord(in_[pos]);
        // A boundary means exactly one side is a word character; \B requires both sides to agree.
        return (before != after) == (a == Assertion::kWordBoundary);
      }
    }
    return false;
  }

  // Follows the empty transitions from pc at pos, in priority order, without recursion.
  void AddThread(ThreadList& list, int pc0, std::size_t pos) {
    // An explicit stack in place of recursion. kSplit pushes y and then x, so x is followed first.
    // kSave pushes a restore entry below its continuation, so work_ gets its old value back before
    // a sibling branch is followed. Contains drops instructions already reached at this position,
    // which ends empty loops such as "(a*)*" and keeps only the higher-priority path.
    stack_.clear();
    stack_.push_back({pc0, -1, 0});
    while (!stack_.empty()) {
      StackEntry e = stack_.back();
      stack_.pop_back();
      if (e.slot >= 0) {
        work_[static_cast<std::size_t>(e.slot)] = e.value;
        continue;
      }
      if (list.Contains(e.pc)) continue;
      list.Add(e.pc);
      const Inst& inst = prog_.insts[static_cast<std::size_t>(e.pc)];
      switch (inst.op) {
        case Op::kJmp:
          stack_.push_back({inst.x, -1, 0});
          break;
        case Op::kSplit:
          stack_.push_back({inst.y, -1, 0});
          stack_.push_back({inst.x, -1, 0});
          break;
        case Op::kSave:
          stack_.push_back({0, inst.x, work_[static_cast<std::size_t>(inst.x)]});
          work_[static_cast<std::size_t>(inst.x)] = static_cast<long>(pos);
          stack_.push_back({e.pc + 1, -1, 0});
          break;
        case Op::kAssert:
          // A failed assertion ends this path of the thread.
          if (Check(inst.assertion, pos)) stack_.push_back({e.pc + 1, -1, 0});
          break;
        default:
          // Consuming instructions and kMatch store their capture row. The other instructions stay
          // in the list only as visited markers and do nothing in Search.
          std::copy(work_.begin(), work_.end(), list.Caps(e.pc));
          break;
      }
    }
  }

  struct StackEntry {
    int pc;
    int slot;  // >= 0: restore work_[slot] = value
    long value;
  };

  const Program& prog_;
  const std::vector<char32_t>& in_;
  bool icase_, multiline_;
  std::size_t slots_;
  ThreadList clist_, nlist_;
  std::vector<long> work_;
  std::vector<StackEntry> stack_;
  std::optional<char32_t> first_char_;
  std::size_t visits_left_;
  bool exhausted_ = false;
};

}  // namespace

bool RegexMatcher::Create(std::string_view pattern, std::string_view subject, bool case_sensitive,
                          bool multiline, bool global, bool quote_marker) {
  // All results are reset first, so a failed Create never leaves the matches of an earlier call
  // behind.
  subject_ = std::string(subject);
  spans_.clear();
  groups_ = 0;
  valid_ = false;
  global_ = global;

  // With quote_marker, each kQuoteMarker in the pattern stands for a double quote.
  std::string pattern_text =
      quote_marker ? ReplaceAll(pattern, kQuoteMarker, "\"") : std::string(pattern);
  // The pattern is decoded to code points, so a two-byte GBK character is one atom and can be
  // quantified or placed in a class.
  std::vector<char32_t> pattern_chars = DecodeGbk(pattern_text).chars;
  Program prog;
  std::vector<Node> nodes;
  Parser parser(pattern_chars, prog);
  auto root = parser.Parse(nodes);
  if (!root) return false;
  Compiler compiler(nodes, prog, !case_sensitive);
  if (!compiler.Compile(*root)) return false;
  groups_ = prog.groups;
  valid_ = true;

  DecodedText text = DecodeGbk(subject_);
  // Example: a 100-character subject gives a budget of 1616 visits.
  Matcher matcher(prog, text.chars, !case_sensitive, multiline,
                  kVisitsPerCharacter * (text.chars.size() + 1));
  std::vector<long> caps;
  std::size_t start = 0;
  bool too_many = false;
  // start may equal the number of characters, so an empty match at the very end can still be
  // found.
  while (start <= text.chars.size() && matcher.Search(start, caps)) {
    if (spans_.size() + caps.size() > kMaxKeptSpans) {
      too_many = true;
      break;
    }
    for (long cap : caps)
      spans_.push_back(cap < 0 ? -1 : text.offsets[static_cast<std::size_t>(cap)]);
    if (!global) break;
    auto end = static_cast<std::size_t>(caps[1]);
    // After an empty match the next search starts one character later. Example: "x*" on "ab" finds
    // empty matches at 0, 1 and 2, then start is 3 and the loop ends.
    start = end == static_cast<std::size_t>(caps[0]) ? end + 1 : end;
  }
  if (too_many || matcher.Exhausted()) {
    // More matches than can be kept, or more work than the linear bound allows: nothing is
    // reported rather than a part.
    spans_.clear();
    valid_ = false;
    return false;
  }
  return true;
}

int RegexMatcher::MatchCount() const {
  // Each match holds 2 × (groups + 1) spans. Example: 2 groups give 6 longs per match.
  return static_cast<int>(spans_.size() / (2 * static_cast<std::size_t>(groups_ + 1)));
}

std::string RegexMatcher::SubmatchText(int i, int j) const {
  // i counts matches from 1, and j is 0 for the whole match or a group number.
  if (i < 1 || i > MatchCount() || j < 0 || j > groups_) return {};
  std::size_t base = static_cast<std::size_t>(i - 1) * 2 * static_cast<std::size_t>(groups_ + 1);
  long begin = spans_[base + 2 * static_cast<std::size_t>(j)];
  long end = spans_[base + 2 * static_cast<std::size_t>(j) + 1];
  // An unset group gives empty text, the same as a group that matched nothing.
  if (begin < 0 || end < begin) return {};
  return subject_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string RegexMatcher::MatchText(int i) const { return SubmatchText(i, 0); }

// Reports no groups when there were no matches, even if the pattern has groups.
int RegexMatcher::SubmatchCount() const { return MatchCount() > 0 ? groups_ : 0; }

std::string RegexMatcher::Replace(std::string_view replacement) const {
  // After a failed Create the subject comes back unchanged.
  if (!valid_) return subject_;
  std::string out;
  std::size_t copied = 0;
  const int count = MatchCount();
  for (int i = 1; i <= count; ++i) {
    std::size_t base = static_cast<std::size_t>(i - 1) * 2 * static_cast<std::size_t>(groups_ + 1);
    auto begin = static_cast<std::size_t>(spans_[base]);
    auto end = static_cast<std::size_t>(spans_[base + 1]);
    // The text between the previous match and this one is copied as it is.
    out.append(subject_, copied, begin - copied);
    for (std::size_t k = 0; k < replacement.size(); ++k) {
      char c = replacement[k];
      if (c != '$' || k + 1 >= replacement.size()) {
        out += c;
        continue;
      }
      char next = replacement[k + 1];
      if (next == '$') {
        out += '$';
        ++k;
      } else if (next == '&') {
        out.append(subject_, begin, end - begin);
        ++k;
      } else if (next == '`') {
        // $` and $' take text from the original subject, not from the replaced output.
        out.append(subject_, 0, begin);
        ++k;
      } else if (next == '\'') {
        out.append(subject_, end);
        ++k;
      } else if (next >= '0' && next <= '9') {
        int one = next - '0';
        int two =
            k + 2 < replacement.size() && replacement[k + 2] >= '0' && replacement[k + 2] <= '9'
                ? one * 10 + (replacement[k + 2] - '0')
                : -1;
        // Two digits win when they name an existing group. Example: with 3 groups, "$12" gives
        // group 1 followed by "2"; with 12 groups it gives group 12.
        if (two >= 1 && two <= groups_) {
          out += SubmatchText(i, two);
          k += 2;
        } else if (one >= 1 && one <= groups_) {
          out += SubmatchText(i, one);
          k += 1;
        } else {
          // "$0", or a number naming no group, keeps the '$'; the digit is then copied on the next
          // turn of the loop.
          out += c;
        }
      } else {
        out += c;
      }
    }
    copied = end;
  }
  // The rest after the last match is copied. With a non-global Create only the first match was
  // kept, so only it is replaced.
  out.append(subject_, copied);
  return out;
}

}  // namespace razi::web
