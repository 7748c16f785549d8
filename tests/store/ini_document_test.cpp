// How files are read: the same results the Windows profile functions give on the same bytes.
#include "store/ini_document.h"

#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace razi::test {
namespace {

struct ReadCase {
  const char* name;
  std::string file;
  std::string section, key;
  std::optional<std::string> expected;  // nullopt: the default
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadFormatting : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFormatting, ReadsAsWindows) {
  const ReadCase& c = GetParam();
  IniDocument doc = IniDocument::Parse(c.file);
  std::optional<std::string_view> found = doc.Find(c.section, c.key);
  if (c.expected) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, *c.expected);
  } else {
    EXPECT_FALSE(found.has_value()) << "got " << *found;
  }
  // A file that is only read is written back byte for byte.
  EXPECT_EQ(doc.Serialize(), c.file);
}

const ReadCase kReadCases[] = {
    {"Plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"SpacesAroundNamesAndEquals", "  [ S ]  \r\n \t k \t=  v \t\r\n", "S", "k", "v"},
    {"LookupNamesTrimmed", "[S]\r\nk=v\r\n", " S ", " k ", "v"},
    {"CaseOfSectionAndKey", "[Sec]\r\nKey=v\r\n", "sEC", "kEY", "v"},
    {"MissingFinalLineBreak", "[S]\r\nk=v", "S", "k", "v"},
    {"DuplicateSectionOnlyFirstSearched", "[S]\r\n[S]\r\nk=v\r\n", "S", "k", std::nullopt},
    {"DuplicateKeyFirstWins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
    {"EmptyValueIsNotDefault", "[S]\r\nk=\r\n", "S", "k", ""},
    {"KeyWithoutEqualsHasNoValue", "[S]\r\nk\r\n", "S", "k", std::nullopt},
    {"ValueKeepsLaterEquals", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
    {"CommentLineNeverMatches", "[S]\r\n;k=v\r\n", "S", ";k", std::nullopt},
    {"IndentedComment", "[S]\r\n  ;k=v\r\nk=w\r\n", "S", "k", "w"},
    {"SemicolonInsideValueIsText", "[S]\r\nk=v ;x\r\n", "S", "k", "v ;x"},
    {"HashIsText", "[S]\r\n#k=v\r\n", "S", "#k", "v"},
    {"DoubleQuotesRemoved", "[S]\r\nk=\"a b\"\r\n", "S", "k", "a b"},
    {"SingleQuotesRemoved", "[S]\r\nk='a'\r\n", "S", "k", "a"},
    {"MismatchedQuotesStay", "[S]\r\nk=\"a'\r\n", "S", "k", "\"a'"},
    {"LoneQuoteStays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
    {"EmptyQuotes", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
    {"QuotedNameNotUnquoted", "[S]\r\n\"k\"=v\r\n", "S", "\"k\"", "v"},
    {"CrOnlyFile", "[S]\rk=v\ra=b\r", "S", "a", "b"},
    {"LfOnlyFile", "[S]\nk=v\na=b\n", "S", "a", "b"},
    {"BlankLinesBetween", "\r\n\r\n[S]\r\n\r\n\r\nk=v\r\n\r\n", "S", "k", "v"},
    {"LinesBeforeFirstSectionUnreachable", "k=v\r\n[S]\r\n", "S", "k", std::nullopt},
    {"TextAfterBracketIgnored", "[S]k=v\r\n", "S", "k", std::nullopt},
    {"HeaderWithoutBracket", "[S\r\nk=v\r\n", "S", "k", "v"},
    {"EmptySectionName", "[]\r\nk=v\r\n", "", "k", "v"},
    {"ByteOrderMarkIsText", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", std::nullopt},
    {"GbkNames", "[瓶子配置]\r\n扔瓶子消耗积分=5\r\n", "瓶子配置", "扔瓶子消耗积分", "5"},
    // GBK characters whose second byte is "]", "[", "\" or a letter.
    {"TrailByteBracketInSection", "[\x81\x5D]\r\nk=v\r\n", "\x81\x5D", "k", "v"},
    {"TrailByteBracketNotSectionEnd", "[\x81\x5D]\r\nk=v\r\n", "\x81", "k", std::nullopt},
    {"TrailByteOpenBracketKey", "[S]\r\n\x81\x5Bk=v\r\n", "S", "\x81\x5Bk", "v"},
    {"TrailByteBackslashValue", "[S]\r\nk=\x95\x5C\r\n", "S", "k", "\x95\x5C"},
    {"TrailByteLetterNotCaseFolded", "[S]\r\n\x81\x41=v\r\n", "S", "\x81\x61", std::nullopt},
    {"AsciiBesideGbkCaseFolded", "[A\x81\x41]\r\nK\x81\x41=v\r\n", "a\x81\x41", "k\x81\x41", "v"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadFormatting, ::testing::ValuesIn(kReadCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(IniDocumentTest, WalksSectionsAndEntriesInFileOrder) {
  IniDocument doc =
      IniDocument::Parse("pre=1\r\n[B]\r\nx=1\r\n;c\r\nbare\r\ny='2'\r\n[A]\r\n[B]\r\nz=3\r\n");
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"B", "A", "B"}));
  EXPECT_EQ(doc.SectionCount(), 3u);
  EXPECT_EQ(doc.SectionAt(1)->Name(), "A");
  EXPECT_EQ(doc.SectionAt(2)->Find("z"), "3");
  EXPECT_FALSE(doc.SectionAt(3));
  std::vector<IniDocument::SectionView> sections = doc.Sections();
  ASSERT_EQ(sections.size(), 3u);
  std::vector<IniDocument::Entry> entries = sections[0].Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "x");
  EXPECT_EQ(entries[1].key, "bare");
  EXPECT_FALSE(entries[1].has_value);
  EXPECT_EQ(entries[2].value, "2");
  EXPECT_EQ(sections[2].Find("z"), "3");
  EXPECT_EQ(doc.KeyNames("b"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(doc.HasKey("B", "bare"));
}

// Keys and values that would change the file's structure never reach it as such.
TEST(IniDocumentTest, RefusesOrFlattensStructuralText) {
  IniDocument doc;
  using C = IniDocument::Change;
  EXPECT_EQ(doc.SetValue("S", "k=v", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("S", "[T]", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("S", " [T", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("S", ";c", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("S", "  ", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("a]b", "k", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("a\r\nb", "k", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("", "k", "1"), C::kRefused);
  // A lone lead byte would pair with the closing "]": the header would never read back.
  EXPECT_EQ(doc.SetValue("a\x81", "k", "1"), C::kRefused);
  EXPECT_EQ(doc.SetValue("a\x81 ", "k", "1"), C::kRefused);
  EXPECT_EQ(doc.Serialize(), "");

  EXPECT_EQ(doc.SetValue("S", "a\r\n[T]\r\nb", "x\r\n[T]\r\ny=1\n\rz"), C::kChanged);
  EXPECT_EQ(doc.SetValue("S", "n", std::string("cut\0[T]\r\n", 10)), C::kChanged);
  EXPECT_EQ(doc.Serialize(), "[S]\r\na [T] b=x [T] y=1 z\r\nn=cut\r\n");
  // A GBK character ending in "]" is not a bracket.
  EXPECT_EQ(doc.SetValue("\x81\x5D", "k", "v"), C::kChanged);
  EXPECT_EQ(IniDocument::Parse(doc.Serialize()).Find("\x81\x5D", "k"), "v");
  EXPECT_EQ(doc.Find("S", "a\n[T]\nb"), "x [T] y=1 z");
  // Breaks at either end and lone CRs become one space each run.
  IniDocument ends;
  EXPECT_EQ(ends.SetValue("S", "k", "\r\nfirst\rsecond\n\n\r"), C::kChanged);
  EXPECT_EQ(ends.Serialize(), "[S]\r\nk= first second \r\n");
}

TEST(IniDocumentTest, CountEntriesStopsAtTheBufferWindow) {
  // Every entry "kNNNN=" + 93 bytes + NUL takes exactly 100 bytes of the section text.
  std::string file = "[S]\r\n;not counted\r\nbare\r\n";
  for (int i = 0; i < 400; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "k%04d", i);
    file += std::string(name) + "=" + std::string(93, 'v') + "\r\n";
  }
  IniDocument doc = IniDocument::Parse(file);
  // "bare" takes 5 bytes; entries start at 5, 105, ... and count while a byte fits before the
  // two closing NULs of a 32767-byte buffer.
  EXPECT_EQ(doc.CountEntries("S", 32767), 1 + 328);
  EXPECT_EQ(doc.CountEntries("S", 1 << 30), 401);
  EXPECT_EQ(doc.CountEntries("missing", 32767), 0);
}

// The key index of large sections is kept through edits: after any sequence of edits, lookups
// agree with a fresh parse of the written bytes.
TEST(IniDocumentTest, EditsAgreeWithReparse) {
  std::mt19937 rng(7);
  // A large section (indexed) with duplicate keys, and a second section of the same name.
  std::string start = "[A]\r\n";
  for (int k = 0; k < 40; ++k) start += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
  start += "k5=dup\r\nK6=dup\r\n;c\r\n[B]\r\nb=1\r\n[A]\r\nk1=second\r\n";
  IniDocument doc = IniDocument::Parse(start);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 3000; ++step) {
    std::string section = std::string(1, static_cast<char>('A' + pick(3)));
    std::string key = (pick(2) ? "k" : "K") + std::to_string(pick(60));
    switch (pick(10)) {
      case 0:
        doc.RemoveKey(section, key);
        break;
      case 1:
        if (pick(20) == 0) doc.RemoveSection(section);
        break;
      default:
        doc.SetValue(section, key, std::to_string(step));
    }
    if (step % 100 == 0 || step > 2900) {
      IniDocument fresh = IniDocument::Parse(doc.Serialize());
      ASSERT_EQ(fresh.Serialize(), doc.Serialize());
      ASSERT_EQ(fresh.SectionNames(), doc.SectionNames());
      // Counting and positional access follow every added and removed section.
      const std::vector<std::string> names = fresh.SectionNames();
      ASSERT_EQ(doc.SectionCount(), names.size());
      for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(doc.SectionAt(i)->Name(), names[i]);
      ASSERT_FALSE(doc.SectionAt(names.size()));
      for (const char* s : {"A", "B", "C"}) {
        for (int k = 0; k < 60; ++k) {
          std::string name = "k" + std::to_string(k);
          ASSERT_EQ(fresh.Find(s, name), doc.Find(s, name)) << s << " " << name << " @" << step;
        }
      }
    }
  }
}

// Name lookups through many sections and keys of repeated names (in any letter case): as
// sections and keys of a name come and go, the first one still there in the file is found, as a
// fresh parse of the written bytes finds it.
TEST(IniDocumentTest, RepeatedNamesFindTheFirstOneLeft) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto name = [&](const char* prefix, int n) {
    std::string text = prefix + std::to_string(n);
    if (pick(2)) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  };
  std::string file = "[big]\r\n";
  for (int k = 0; k < 400; ++k) file += name("key", pick(150)) + "=" + std::to_string(k) + "\r\n";
  file += ";after the keys\r\n\r\n";
  for (int s = 0; s < 1500; ++s) {
    file += "[" + name("sec", pick(300)) + "]\r\nid=" + std::to_string(s) + "\r\n";
  }
  IniDocument doc = IniDocument::Parse(file);
  for (int step = 0; step < 4000; ++step) {
    switch (pick(6)) {
      case 0:
        doc.RemoveSection(name("sec", pick(300)));
        break;
      case 1:
        doc.SetValue(name("sec", pick(400)), "id", "new" + std::to_string(step));
        break;
      case 2:
        doc.RemoveKey("big", name("key", pick(150)));
        break;
      default:
        doc.SetValue("big", name("key", pick(200)), std::to_string(step));
    }
    if (step % 500 != 499) continue;
    const IniDocument fresh = IniDocument::Parse(doc.Serialize());
    ASSERT_EQ(fresh.SectionNames(), doc.SectionNames());
    for (int n = 0; n < 400; ++n) {
      const std::string section = "SEC" + std::to_string(n);
      ASSERT_EQ(doc.Find(section, "id"), fresh.Find(section, "id")) << section << " @" << step;
    }
    for (int n = 0; n < 200; ++n) {
      const std::string key = "key" + std::to_string(n);
      ASSERT_EQ(doc.Find("BIG", key), fresh.Find("big", key)) << key << " @" << step;
    }
    ASSERT_EQ(doc.CountEntries("big", 1 << 30), fresh.CountEntries("big", 1 << 30));
  }
}

// A snapshot keeps the bytes of the moment it was taken while the document goes on changing
// (edits in every chunk of a large file, the file's end and its removed parts), also when it is
// written out on another thread meanwhile; a copy of the document is as independent.
TEST(IniDocumentTest, SnapshotsAndCopiesKeepTheirBytesThroughEdits) {
  std::string file = "pre=1\r\n[Big]\r\n";
  for (int k = 0; k < 300; ++k) file += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
  for (int s = 0; s < 300; ++s)
    file += "[S" + std::to_string(s) + "]\r\nv=" + std::to_string(s) + "\r\n";
  file += ";end";
  IniDocument doc = IniDocument::Parse(file);
  const IniDocument::Snapshot first = doc.TakeSnapshot();
  IniDocument copy = doc;

  std::thread writer([&first, &file] {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(first.Serialize(), file);
  });
  auto edit = [](IniDocument& d, int round) {
    const std::string r = std::to_string(round);
    d.SetValue("Big", "k0", "first" + r);
    d.SetValue("Big", "k299", "last" + r);
    d.SetValue("Big", "new" + r, r);
    d.RemoveKey("Big", "k150");
    d.SetValue("S0", "v", r);
    d.SetValue("S299", "w", r);
    d.RemoveSection("S" + std::to_string(100 + round));
    d.SetValue("Added" + r, "a", r);
  };
  for (int round = 0; round < 50; ++round) edit(doc, round);
  writer.join();
  EXPECT_EQ(first.Serialize(), file);
  EXPECT_EQ(copy.Serialize(), file);

  const std::string edited = doc.Serialize();
  const IniDocument::Snapshot second = doc.TakeSnapshot();
  edit(copy, 0);
  for (int round = 50; round < 60; ++round) edit(doc, round);
  EXPECT_EQ(second.Serialize(), edited);
  EXPECT_EQ(first.Serialize(), file);
  // The edits themselves land as on an unshared document.
  IniDocument alone = IniDocument::Parse(file);
  for (int round = 0; round < 60; ++round) edit(alone, round);
  EXPECT_EQ(doc.Serialize(), alone.Serialize());
  EXPECT_EQ(IniDocument::Parse(doc.Serialize()).Find("Big", "new59"), "59");
  EXPECT_EQ(doc.Find("S120", "v"), std::nullopt);
}

}  // namespace
}  // namespace razi::test
