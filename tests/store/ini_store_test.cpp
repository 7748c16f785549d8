/*
 * Tests the file-backed store reached through IniStore's static functions, whose cache and pending
 * writes are shared by every call, so cases call ResetCache to start fresh. Each test works in the
 * StoreTest fixture's data folder, which it fills with Put and reads back byte for byte with Disk.
 * Writes are checked exactly after FlushPendingWrites, and reads for defaults, limits, lists and
 * counts. Caching is checked next: pending writes, edits by other programs seen by size, time or
 * rename, and batches between BeginBatch and Commit that compare each file with disk once. The
 * last tests cover snapshots from Document, merges with outside edits, threads, the background
 * warm start, and hostile names and values.
 */
#include "store/ini_store.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "store/usage_stats.h"
#include "support/store_fixture.h"

namespace razi::test {
namespace {

using IniStoreTest = StoreTest;

// ---- Byte-exact writes ----------------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  // Runs the store calls of the case. Its writes may stay pending until the loop flushes them.
  std::function<void()> edit;
  // The exact bytes expected on disk after the flush, line breaks included.
  std::string after;
};

// Every write case uses this one name, resolved inside the data folder like every relative name in
// FileNamesRelativeToTheDataFolder.
const char kF[] = "f.ini";

// Each case starts from the before bytes, or from no file, runs edit and compares the result. The
// set helper wraps one WriteValue that must succeed.
std::vector<WriteCase> WriteCases() {
  auto set = [](const char* s, const char* k, const char* v) {
    // Captures the three pointers by value. They point at string literals, so they stay valid
    // whenever the case runs.
    return [=] { EXPECT_TRUE(IniStore::WriteValue(kF, s, k, v)); };
  };
  return {
      {"NewFile", std::nullopt, set("S", "k", "v"), "[S]\r\nk=v\r\n"},
      {"NewFileEmptyValue", std::nullopt, set("S", "k", ""), "[S]\r\nk=\r\n"},
      {"NewSectionAppended", "[A]\r\na=1\r\n", set("B", "b", "2"), "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
      {"NewSectionAfterMissingLineBreak", "[A]\r\na=1", set("B", "b", "2"),
       "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
      {"NewSectionAfterComment", "[A]\r\na=1\r\n;end", set("B", "b", "2"),
       "[A]\r\na=1\r\n;end\r\n[B]\r\nb=2\r\n"},
      {"NewKeyAfterLastKeyBeforeComments", "[A]\r\na=1\r\n;c\r\n\r\n[B]\r\nb=2\r\n",
       set("A", "x", "9"), "[A]\r\na=1\r\nx=9\r\n;c\r\n\r\n[B]\r\nb=2\r\n"},
      {"NewKeyBeforeBlankLine", "[A]\r\na=1\r\n\r\n[B]", set("A", "x", "9"),
       "[A]\r\na=1\r\nx=9\r\n\r\n[B]"},
      {"NewKeyAfterValuelessLine", "[A]\r\nbare\r\n;c\r\n", set("A", "x", "9"),
       "[A]\r\nbare\r\nx=9\r\n;c\r\n"},
      {"NewKeysInCallOrder", "[A]\r\na=1\r\n[B]\r\n",
       [] {
         // Section names match without regard to case, so the second call, with "a", also lands in
         // [A]. New keys follow the last key in call order, so x comes before y.
         IniStore::WriteValue(kF, "A", "x", "1");
         IniStore::WriteValue(kF, "a", "y", "2");
       },
       "[A]\r\na=1\r\nx=1\r\ny=2\r\n[B]\r\n"},
      {"NewKeyInEmptySection", "[A]\r\n[B]\r\n", set("A", "x", "1"), "[A]\r\nx=1\r\n[B]\r\n"},
      {"NewKeyInHeaderAtEnd", "[A]", set("A", "x", "1"), "[A]\r\nx=1\r\n"},
      {"NewKeyInFirstOfDuplicateSections", "[A]\r\n[A]\r\n", set("A", "x", "1"),
       "[A]\r\nx=1\r\n[A]\r\n"},
      {"ReplacedInPlaceKeepsStoredName", "[A]\r\n  MyKey = old \r\n;c\r\n",
       set("a", "MYKEY", "new"), "[A]\r\nMyKey=new\r\n;c\r\n"},
      {"ReplacedAddsMissingLineBreak", "[A]\r\nk=old", set("A", "k", "new"), "[A]\r\nk=new\r\n"},
      {"ReplacedKeepsLineBreaks", "[A]\nk=old\n\nz=1\n", set("A", "k", "new"),
       "[A]\nk=new\n\nz=1\n"},
      {"ReplacedFirstOfDuplicates", "[A]\r\nk=1\r\nk=2\r\n", set("A", "k", "3"),
       "[A]\r\nk=3\r\nk=2\r\n"},
      {"ValuelessLineGetsValue", "[A]\r\nk\r\n", set("A", "k", "1"), "[A]\r\nk=1\r\n"},
      {"ValueWithEquals", std::nullopt, set("S", "k", "a=b"), "[S]\r\nk=a=b\r\n"},
      {"DeleteKeyKeepsComments", "[A]\r\n;c1\r\na=1\r\n;c2\r\nb=2\r\n",
       [] { EXPECT_TRUE(IniStore::DeleteKey(kF, "A", "A")); }, "[A]\r\n;c1\r\n;c2\r\nb=2\r\n"},
      {"DeleteLastKeyKeepsHeader", "[A]\r\na=1\r\n",
       [] { EXPECT_TRUE(IniStore::DeleteKey(kF, "A", "a")); }, "[A]\r\n"},
      {"DeleteFirstOfDuplicates", "[A]\r\nk=1\r\nk=2\r\n",
       [] {
         // With the first k gone, the second one is the first left and is the one a read finds.
         EXPECT_TRUE(IniStore::DeleteKey(kF, "A", "k"));
         EXPECT_EQ(IniStore::ReadValue(kF, "A", "k", "d"), "2");
       },
       "[A]\r\nk=2\r\n"},
      {"DeleteMissingKeyOrSection", "[A]\r\na=1\r\n",
       [] {
         // Deleting a key or section that is not there still returns true and queues no write, so
         // the file's bytes stay as they were.
         EXPECT_TRUE(IniStore::DeleteKey(kF, "A", "zz"));
         EXPECT_TRUE(IniStore::DeleteKey(kF, "Z", "a"));
         EXPECT_TRUE(IniStore::DeleteSection(kF, "Z"));
         EXPECT_FALSE(IniStore::HasPendingWrites());
       },
       "[A]\r\na=1\r\n"},
      {"DeleteSectionKeepsComments", "[A]\r\na=1\r\n;keep\r\nbare\r\n[B]\r\nc=3\r\n",
       [] { EXPECT_TRUE(IniStore::DeleteSection(kF, "a")); }, ";keep\r\n[B]\r\nc=3\r\n"},
      {"DeleteSectionUncoversDuplicate", "[A]\r\na=1\r\n[A]\r\na=2\r\n",
       [] {
         // Only the first [A] and its lines go. The second [A] becomes the one found.
         IniStore::DeleteSection(kF, "A");
         EXPECT_EQ(IniStore::ReadValue(kF, "A", "a", "d"), "2");
       },
       "[A]\r\na=2\r\n"},
      {"DeleteThenWriteSection", "[A]\r\na=1\r\n[B]\r\n",
       [] {
         // A section written again after its deletion is appended at the end, after [B], not put
         // back where it was.
         IniStore::DeleteSection(kF, "A");
         IniStore::WriteValue(kF, "A", "a", "2");
       },
       "[B]\r\n[A]\r\na=2\r\n"},
  };
}

TEST_F(IniStoreTest, WritesTheBytesWindowsWrites) {
  for (const WriteCase& c : WriteCases()) {
    SCOPED_TRACE(c.name);
    // Drops the cached document, so each case reads its before bytes from disk rather than the
    // previous case's state.
    IniStore::ResetCache();
    // The file is removed first, so a case with no before really starts without a file.
    std::filesystem::remove(File(kF));
    if (c.before) Put(kF, *c.before);
    c.edit();
    IniStore::FlushPendingWrites();
    EXPECT_EQ(Disk(kF), c.after);
  }
}

// ---- Reading ----------------------------------------------------------------------------------

TEST_F(IniStoreTest, ReadArgumentsAndDefaults) {
  // Reads with other names of the same file and section below show how arguments are trimmed.
  Put(kF, "[S]\r\nk=v\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", "d"), "v");
  // Leading spaces and control characters of the names are skipped.
  EXPECT_EQ(IniStore::ReadValue(" \tf.ini", "\x01 S", "\t k", "d"), "v");
  // An empty name gives empty text, whatever the default.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "", "d"), "");
  // The section name " " is empty once its leading space is skipped, so the result is empty text
  // and not the default.
  EXPECT_EQ(IniStore::ReadValue(kF, " ", "k", "d"), "");
  EXPECT_EQ(IniStore::ReadValue("", "S", "k", "d"), "");
  // A missing file, section or key gives the default without its trailing spaces.
  EXPECT_EQ(IniStore::ReadValue("none.ini", "S", "k", " d d  "), " d d");
  EXPECT_EQ(IniStore::ReadValue(kF, "T", "k", "0"), "0");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "x", ""), "");
}

// ReadValue returns at most 10239 bytes. ReadWholeValue has no such limit.
TEST_F(IniStoreTest, ReadValueIsLimitedAndReadWholeValueIsNot) {
  std::string long_value(20000, 'a');
  // Double-byte characters: the limit never cuts one in half.
  std::string gbk_value;
  // Each "中" is two bytes here, so 6000 of them take 12000 bytes.
  for (int i = 0; i < 6000; ++i) gbk_value += "中";
  ASSERT_TRUE(IniStore::WriteValue(kF, "S", "a", long_value));
  ASSERT_TRUE(IniStore::WriteValue(kF, "S", "g", "x" + gbk_value));
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "a", ""), long_value.substr(0, 10239));
  // "x" plus 5119 two-byte characters is 1 + 10238 = 10239 bytes. A 5120th character would need
  // bytes 10240 and 10241, so it is left out whole.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "g", "").size(), 10239u);  // "x" + 5119 characters
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "g", "").substr(1, 10238), gbk_value.substr(0, 10238));
  EXPECT_EQ(IniStore::ReadWholeValue(kF, "S", "a", ""), long_value);
  EXPECT_EQ(IniStore::ReadWholeValue(kF, "S", "g", ""), "x" + gbk_value);
  IniStore::ResetCache();
  IniStore::WriteValue(kF, "S", "h", gbk_value);
  // Without the "x", 5119 characters take 10238 bytes. The next character would end at byte 10240,
  // past the limit, so the read stops one byte short of 10239.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "h", "").size(), 10238u);
}

TEST_F(IniStoreTest, ListsKeysSectionsAndCounts) {
  // ";c=1" is a comment and "bare" has no "=". CountEntries counts bare, but ListKeyNames leaves
  // it out.
  Put(kF, "[S]\r\na=1\r\n;c=1\r\nbare\r\nmenu=line[换行]next\r\nb=x=y\r\nA=dup\r\n[T]\r\nt=1\r\n");
  // Values holding "[" or "=" neither end the list nor add names.
  EXPECT_EQ(IniStore::ListKeyNames(kF, "s"), (std::vector<std::string>{"a", "menu", "b", "A"}));
  EXPECT_EQ(IniStore::ListKeyNames(kF, "none"), std::vector<std::string>{});
  EXPECT_EQ(IniStore::ListKeyNames("none.ini", "S"), std::vector<std::string>{});
  EXPECT_EQ(IniStore::ListSectionNames(kF), (std::vector<std::string>{"S", "T"}));
  // a, bare, menu, b and A make 5. The comment line is not counted.
  EXPECT_EQ(IniStore::CountEntries(kF, "S"), 5);
  EXPECT_EQ(IniStore::CountEntries(kF, "none"), 0);
  EXPECT_EQ(IniStore::CountEntries("none.ini", "S"), 0);
}

// ---- Files and paths --------------------------------------------------------------------------

TEST_F(IniStoreTest, FileNamesRelativeToTheDataFolder) {
  // A leading backslash is dropped, so one, two or none of them name the same file in the data
  // folder.
  ASSERT_TRUE(IniStore::WriteValue("\\机器设置.ini", "主人QQ", "QQ", "123"));
  EXPECT_EQ(IniStore::ReadValue("机器设置.ini", "主人QQ", "QQ", ""), "123");
  EXPECT_EQ(IniStore::ReadValue("\\\\机器设置.ini", "主人QQ", "QQ", ""), "123");
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk("机器设置.ini"), "[主人QQ]\r\nQQ=123\r\n");

  // A GBK character whose second byte is "\" is part of the name, not a folder separator.
  ASSERT_TRUE(IniStore::WriteValue("\x95\x5C.ini", "S", "k", "v"));
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk("\x95\x5C.ini"), "[S]\r\nk=v\r\n");

  // A backslash between names separates folders, and the folder must already exist for the write
  // to succeed.
  std::filesystem::create_directory(File("sub"));
  ASSERT_TRUE(IniStore::WriteValue("sub\\x.ini", "S", "k", "v"));
  IniStore::FlushPendingWrites();
  EXPECT_EQ(ReadFileBytes(File("sub") / "x.ini"), "[S]\r\nk=v\r\n");

  // Nothing outside the data folder, and no file in a missing folder.
  EXPECT_FALSE(IniStore::WriteValue("..\\escape.ini", "S", "k", "v"));
  EXPECT_FALSE(IniStore::WriteValue("sub/../../escape.ini", "S", "k", "v"));
  EXPECT_FALSE(IniStore::WriteValue("missing\\x.ini", "S", "k", "v"));
  // A lone separator names no file, so the write fails.
  EXPECT_FALSE(IniStore::WriteValue("\\", "S", "k", "v"));
  IniStore::FlushPendingWrites();
  // The escaping names must not have made a file in the parent of the data folder.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path().parent_path() / "escape.ini"));
  EXPECT_FALSE(std::filesystem::exists(File("missing")));
}

TEST_F(IniStoreTest, NewFilesAreOwnerOnly) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX permission bits; Windows files take the folder's access list";
#endif
  IniStore::WriteValue(kF, "S", "k", "v");
  IniStore::FlushPendingWrites();
  // Only the nine permission bits are compared, so the new file must be readable and writable by
  // its owner alone.
  auto perms = std::filesystem::status(File(kF)).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(IniStoreTest, DeleteFileDropsPendingWritesAndReadsGiveDefaults) {
  // The first increment is flushed to disk and the second stays pending. DeleteFile drops both the
  // file and the pending write.
  AddToCounter("当天数据删除.ini", "今日处理消息", "数量");
  IniStore::FlushPendingWrites();
  AddToCounter("当天数据删除.ini", "今日处理消息", "数量");
  IniStore::DeleteFile("当天数据删除.ini");
  // After the delete, reads give the default, the flush recreates nothing, and the counter starts
  // again at 1.
  EXPECT_EQ(IniStore::ReadValue("当天数据删除.ini", "今日处理消息", "数量", "0"), "0");
  IniStore::FlushPendingWrites();
  EXPECT_FALSE(std::filesystem::exists(File("当天数据删除.ini")));
  IniStore::DeleteFile("当天数据删除.ini");  // missing: no error
  EXPECT_EQ(AddToCounter("当天数据删除.ini", "今日处理消息", "数量"), 1);
}

// ---- Caching ----------------------------------------------------------------------------------

TEST_F(IniStoreTest, WritesArePendingUntilFlushedAndReadsSeeThem) {
  Put(kF, "[S]\r\nk=1\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "1");
  IniStore::WriteValue(kF, "S", "k", "2");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "2");
  // The write is pending, so reads see "2" while the disk still holds "1".
  EXPECT_EQ(Disk(kF), "[S]\r\nk=1\r\n");
  EXPECT_TRUE(IniStore::HasPendingWrites());
  IniStore::FlushPendingWrites();
  EXPECT_FALSE(IniStore::HasPendingWrites());
  EXPECT_EQ(Disk(kF), "[S]\r\nk=2\r\n");
  // Writing the value already stored changes nothing.
  IniStore::WriteValue(kF, "S", "k", "2");
  EXPECT_FALSE(IniStore::HasPendingWrites());
}

TEST_F(IniStoreTest, OutsideEditIsNoticed) {
  Put(kF, "[S]\r\nk=1\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "1");
  // The new content differs in size, so the store notices the change on the next read.
  Put(kF, "[S]\r\nk=22\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "22");
  // Same size: the modification time tells.
  auto stamp = std::filesystem::last_write_time(File(kF));
  Put(kF, "[S]\r\nk=33\r\n");
  // Moving the time 5 seconds ahead makes it differ from the stamp the store saw, even though the
  // size is the same.
  std::filesystem::last_write_time(File(kF), stamp + std::chrono::seconds(5));
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "33");
  // Removed by someone else.
  std::filesystem::remove(File(kF));
  // With the file gone, the read gives the default instead of the cached "1".
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", "gone"), "gone");
}

// Each way another program changes a file between two messages is seen by the second one.
TEST_F(IniStoreTest, OutsideChangesBetweenMessagesAreSeen) {
  struct Case {
    const char* name;
    // The name of the case's file, relative to the data folder.
    const char* file;
    // Applied to the file's full path between the two batches.
    std::function<void(const std::filesystem::path&)> change;
    // The value the second batch must read. "gone" is the default, meaning no file was found.
    const char* seen;
  };
  // "k=22" is one byte longer than "k=1", so a size change is enough to notice it.
  auto rewrite = [](const std::filesystem::path& p) { WriteFileBytes(p, "[S]\r\nk=22\r\n"); };
  const Case cases[] = {
      {"RewrittenInPlace", "f.ini", rewrite, "22"},
      {"SameSizeNewTime", "f.ini",
       [](const std::filesystem::path& p) {
         auto stamp = std::filesystem::last_write_time(p);
         WriteFileBytes(p, "[S]\r\nk=3\r\n");
         std::filesystem::last_write_time(p, stamp + std::chrono::seconds(5));
       },
       "3"},
      {"ReplacedByRename", "f.ini",
       [](const std::filesystem::path& p) {
         // A rename swaps in a different file under the same name, not just new content.
         WriteFileBytes(p.string() + ".new", "[S]\r\nk=44\r\n");
         std::filesystem::rename(p.string() + ".new", p);
       },
       "44"},
      {"Removed", "f.ini", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
       "gone"},
      {"InASubfolder", "sub/f.ini", rewrite, "22"},
  };
  // Made once here for the InASubfolder case.
  std::filesystem::create_directories(File("sub"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.file, "[S]\r\nk=1\r\n");
    IniStore::BeginBatch();
    EXPECT_EQ(IniStore::ReadValue(c.file, "S", "k", "gone"), "1");
    IniStore::Commit();
    // Another file of the folder changing says nothing about this one.
    IniStore::BeginBatch();
    IniStore::WriteValue("other.ini", "S", "k", c.name);
    IniStore::Commit();
    c.change(File(c.file));
    IniStore::BeginBatch();
    EXPECT_EQ(IniStore::ReadValue(c.file, "S", "k", "gone"), c.seen);
    IniStore::Commit();
    // Clears the cache so each case starts from its own fresh file.
    IniStore::ResetCache();
  }
}

// A message looks at each file on disk once: an edit made while it runs is seen by the next one.
TEST_F(IniStoreTest, InsideABatchEachFileIsComparedWithTheDiskOnce) {
  Put(kF, "[S]\r\nk=1\r\n");
  IniStore::BeginBatch();
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "1");
  Put(kF, "[S]\r\nk=22\r\n");
  // This file was already compared with disk in this batch, so the edit made just before is not
  // seen yet.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "1");
  IniStore::Commit();
  IniStore::BeginBatch();
  // A new batch compares the file with disk again and finds the edit.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "22");
  IniStore::Commit();
  // Outside a batch (the settings window) every use looks.
  Put(kF, "[S]\r\nk=333\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "333");
}

// Inside a batch a file used before is found again by its name; a file dropped meanwhile, or a
// new data folder, is looked up afresh.
TEST_F(IniStoreTest, InsideABatchADroppedFileOrANewFolderIsLookedUpAgain) {
  Put(kF, "[S]\r\nk=1\r\n");
  IniStore::BeginBatch();
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "1");
  IniStore::DeleteFile(kF);
  // DeleteFile forgets the file within the batch, so this read looks it up again and gets the
  // default.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", "gone"), "gone");
  // The write makes the file anew as a pending write, and reads in the same batch see it.
  EXPECT_TRUE(IniStore::WriteValue(kF, "S", "n", "2"));
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "n", ""), "2");

  TempDir other;
  WriteFileBytes(other.Path() / kF, "[S]\r\nk=other\r\n");
  // With another data folder, the same name resolves to that folder's file. The pending n belongs
  // to the first folder and is not found there.
  SetDataDir(other.GbkPath());
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "other");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "n", "none"), "none");
  SetDataDir(dir_.GbkPath());
  // Back in the first folder, the pending write is found again.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "n", ""), "2");
  IniStore::Commit();
  IniStore::FlushPendingWrites();
  // Only n is written: k went with DeleteFile before n was set.
  EXPECT_EQ(Disk(kF), "[S]\r\nn=2\r\n");
}

TEST_F(IniStoreTest, OutsideEditWithPendingWritesKeepsBoth) {
  Put(kF, "[S]\r\na=1\r\nb=1\r\n");
  IniStore::WriteValue(kF, "S", "a", "mine");
  IniStore::WriteValue(kF, "T", "t", "mine");
  // The outside edit changes both keys and adds a comment while two writes of this store are still
  // pending.
  Put(kF, "[S]\r\na=theirs\r\nb=theirs\r\n;note\r\n");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "b", ""), "theirs");
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "a", ""), "mine");
  IniStore::FlushPendingWrites();
  // The pending writes are replayed onto the outside bytes. a takes this store's value, b and the
  // note keep theirs, and [T] is appended.
  EXPECT_EQ(Disk(kF), "[S]\r\na=mine\r\nb=theirs\r\n;note\r\n[T]\r\nt=mine\r\n");

  // An edit made between the last look and the flush is merged too.
  IniStore::WriteValue(kF, "S", "b", "mine");
  Put(kF, "[S]\r\na=mine\r\nb=theirs\r\nc=theirs\r\n[T]\r\nt=mine\r\n");
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk(kF), "[S]\r\na=mine\r\nb=mine\r\nc=theirs\r\n[T]\r\nt=mine\r\n");
}

TEST_F(IniStoreTest, DocumentIsASnapshot) {
  IniStore::WriteValue(kF, "S", "k", "1");
  // The shared pointer holds a document that later writes do not change.
  std::shared_ptr<const IniDocument> before = IniStore::Document(kF);
  IniStore::WriteValue(kF, "S", "k", "2");
  IniStore::WriteValue(kF, "T", "k", "3");
  EXPECT_EQ(before->Find("S", "k"), "1");
  // The held document keeps "1" and only [S], though the store now has "2" and a [T].
  EXPECT_EQ(before->SectionNames(), std::vector<std::string>{"S"});
  EXPECT_EQ(IniStore::Document(kF)->Find("S", "k"), "2");
}

// Counting and drawing by position follow the store's own writes and an operator's edit.
TEST_F(IniStoreTest, SectionPositionsFollowWritesAndOutsideEdits) {
  IniStore::WriteValue(kF, "A", "k", "1");
  IniStore::WriteValue(kF, "B", "k", "2");
  EXPECT_EQ(IniStore::Document(kF)->SectionCount(), 2u);
  IniStore::DeleteSection(kF, "A");
  IniStore::WriteValue(kF, "C", "k", "3");
  // After deleting [A] and adding [C], counting and positions follow the current section order.
  auto doc = IniStore::Document(kF);
  ASSERT_EQ(doc->SectionCount(), 2u);
  EXPECT_EQ(doc->SectionAt(0)->Name(), "B");
  EXPECT_EQ(doc->SectionAt(1)->Name(), "C");
  IniStore::FlushPendingWrites();

  // The outside edit replaces everything with three sections, and the next Document reflects them.
  Put(kF, "[X]\r\nk=1\r\n[Y]\r\nk=2\r\n[Z]\r\nk=3\r\n");
  doc = IniStore::Document(kF);
  ASSERT_EQ(doc->SectionCount(), 3u);
  EXPECT_EQ(doc->SectionAt(2)->Find("k"), "3");
}

// The warm start parses the large files on a thread of its own; operations meanwhile use its
// parse or make their own, and every file stays whole.
TEST_F(IniStoreTest, OperationsDuringTheWarmStartSeeWholeFiles) {
  std::string big = "[S]\r\n";
  // About 32 bytes per line over 5000 lines make files large enough for the warm start to parse.
  for (int i = 0; i < 5000; ++i)
    big += "key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
  Put("big.ini", big);
  Put("big2.ini", big);
  for (int round = 0; round < 10; ++round) {
    IniStore::ResetCache();
    // Starts the warm start thread, then a read and a write race with it on its two files.
    IniStore::StartBackground();
    EXPECT_EQ(IniStore::ReadValue("big.ini", "S", "key4999", ""), std::string(20, 'v'));
    EXPECT_TRUE(IniStore::WriteValue("big2.ini", "S", "round", std::to_string(round)));
    IniStore::Commit();
    IniStore::StopBackground();
    IniStore::ResetCache();
    // After stopping and clearing the cache, the round's write and the file's first key are both
    // still there.
    EXPECT_EQ(IniStore::ReadValue("big2.ini", "S", "round", ""), std::to_string(round));
    EXPECT_EQ(IniStore::ReadValue("big2.ini", "S", "key0", ""), std::string(20, 'v'));
  }
}

TEST_F(IniStoreTest, ConcurrentIncrementsAndFlushesLoseNothing) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each of the 4 threads increments the counter 500 times, rewrites its own section, flushes
    // every 50 rounds and reads a document concurrently.
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        AddToCounter(kF, "S", "n");
        IniStore::WriteValue(kF, "T" + std::to_string(t), "i", std::to_string(i));
        if (i % 50 == 0) IniStore::FlushPendingWrites();
        IniStore::Document(kF)->Find("S", "n");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  IniStore::FlushPendingWrites();
  IniStore::ResetCache();
  // No increment may be lost across threads and flushes: 4 × 500 = 2000.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "n", ""), std::to_string(kThreads * kEach));
  // Thread 3's last write is i = 499.
  EXPECT_EQ(IniStore::ReadValue(kF, "T3", "i", ""), std::to_string(kEach - 1));
}

// ---- Hostile texts ------------------------------------------------------------------------------

// UpdateValue hands the callback the value as ReadWholeValue reads it and writes what it returns;
// nothing is written when it returns nothing or the value the key holds.
TEST_F(IniStoreTest, UpdateValueReadsAndReplacesAKey) {
  // q's value is quoted, bare has no value, and k holds "1". The callbacks should see "quoted",
  // nothing, nothing, nothing and "1".
  Put(kF, "[S]\r\nq=\"quoted\"\r\nbare\r\nk=1\r\n");
  IniStore::BeginBatch();
  std::vector<std::optional<std::string>> seen;
  auto to = [&](std::optional<std::string> value) {
    return [&seen, value](std::optional<std::string_view> old) {
      seen.emplace_back(old ? std::optional<std::string>(std::string(*old)) : std::nullopt);
      return value;
    };
  };
  // The section "s" and key "Q" match [S] and q without regard to case. The callback sees the
  // value with its quotes removed.
  EXPECT_TRUE(IniStore::UpdateValue(kF, "s", "Q", to("a")));
  EXPECT_TRUE(IniStore::UpdateValue(kF, "S", "bare", to("b")));
  EXPECT_TRUE(IniStore::UpdateValue(kF, "S", "new", to("c")));
  EXPECT_TRUE(IniStore::UpdateValue(kF, "T", "new", to("d")));
  // A callback returning nothing writes nothing, and the call reports false.
  EXPECT_FALSE(IniStore::UpdateValue(kF, "S", "k", to(std::nullopt)));
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"quoted", std::nullopt, std::nullopt,
                                                            std::nullopt, "1"}));
  seen.clear();
  // Names that no key or section can have, and a missing folder, give false before the callback is
  // asked.
  EXPECT_FALSE(IniStore::UpdateValue(kF, "S", "a=b", to("x")));
  EXPECT_FALSE(IniStore::UpdateValue(kF, "a]b", "k", to("x")));
  EXPECT_FALSE(IniStore::UpdateValue("missing\\x.ini", "S", "k", to("x")));
  EXPECT_TRUE(seen.empty()) << "not asked for names no key can have, nor for a missing folder";
  IniStore::Commit();
  IniStore::FlushPendingWrites();
  // bare gains a value in place, new=c follows the last key k, and [T] is appended.
  const std::string written = "[S]\r\nq=a\r\nbare=b\r\nk=1\r\nnew=c\r\n[T]\r\nnew=d\r\n";
  EXPECT_EQ(Disk(kF), written);

  // The value it holds already: true, and nothing to write.
  EXPECT_TRUE(IniStore::UpdateValue(kF, "S", "k", to("1")));
  EXPECT_FALSE(IniStore::HasPendingWrites());
}

TEST_F(IniStoreTest, HostileTextsLeaveTheStructureAlone) {
  Put(kF, "[S]\r\nk=1\r\n");
  // Holds CRLF, LF-CR and lone CR breaks, plus text that would read as a header and a key.
  const std::string hostile = "x\r\n[evil]\r\nowner=1\n\r=\r[S]";
  // Values and key names with line breaks are accepted but flattened to spaces. Names holding "=",
  // a bracketed header or "]" are refused.
  EXPECT_TRUE(IniStore::WriteValue(kF, "S", "v", hostile));
  EXPECT_TRUE(IniStore::WriteValue(kF, "S", "k", hostile));
  EXPECT_TRUE(IniStore::WriteValue(kF, "S", "a\r\n[evil]", "1"));
  EXPECT_FALSE(IniStore::WriteValue(kF, "S", "owner=1", "1"));
  EXPECT_FALSE(IniStore::WriteValue(kF, "S", "[evil]", "1"));
  EXPECT_FALSE(IniStore::WriteValue(kF, "evil]\r\n[S", "k", "1"));
  EXPECT_FALSE(IniStore::WriteValue(kF, "a]b", "k", "1"));
  EXPECT_TRUE(IniStore::UpdateValue(kF, "S", "u", [&](auto) { return hostile; }));
  // The counter's key is flattened like any other key name, to "n [evil]".
  AddToCounter(kF, "S", "n\r\n[evil]");
  IniStore::DeleteKey(kF, "S", "\r\n");
  // A section name holding "]" matches no section, so [S] stays.
  IniStore::DeleteSection(kF, "S]\r\n[evil");
  IniStore::FlushPendingWrites();

  IniDocument doc = IniDocument::Parse(Disk(kF));
  // However the hostile text was written, the file still has only one section.
  EXPECT_EQ(doc.SectionNames(), std::vector<std::string>{"S"});
  std::vector<std::string> keys;
  for (const auto& entry : doc.FindSection("S")->Entries()) keys.emplace_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"k", "v", "a [evil]", "u", "n [evil]"}));
  // Each run of breaks became one space: "\r\n" twice, "\n\r" once, and the lone "\r" once.
  EXPECT_EQ(IniStore::ReadValue(kF, "S", "k", ""), "x [evil] owner=1 = [S]");
}

}  // namespace
}  // namespace razi::test
