#include "store/store_journal.h"

#include <gtest/gtest.h>

#include "store/ini_store.h"
#include "support/store_fixture.h"

namespace razi::test {
namespace {

// ---- Records --------------------------------------------------------------------------------

std::string TwoRecords() {
  std::string first, second;
  journal::AppendEntry(first, journal::Kind::kSet, "a.ini", "S", "k", "v");
  journal::AppendEntry(first, journal::Kind::kRemoveKey, "b.ini", "S", "k");
  journal::AppendEntry(second, journal::Kind::kRemoveSection, "a.ini", "T");
  journal::AppendEntry(second, journal::Kind::kDeleteFile, "c.ini");
  journal::AppendCheckpoint(second, "a.ini", "[S]\r\nk=v\r\n");
  return journal::Seal(first) + journal::Seal(second);
}

TEST(StoreJournalTest, WholeRecordsDecodeInOrder) {
  journal::Contents c = journal::Decode(TwoRecords());
  ASSERT_EQ(c.entries.size(), 5u);
  EXPECT_EQ(c.whole_bytes, TwoRecords().size());
  EXPECT_EQ(c.entries[0].kind, journal::Kind::kSet);
  EXPECT_EQ(c.entries[0].value, "v");
  EXPECT_EQ(c.entries[1].file, "b.ini");
  EXPECT_EQ(c.entries[2].section, "T");
  EXPECT_EQ(c.entries[3].kind, journal::Kind::kDeleteFile);
  EXPECT_EQ(c.entries[4].size, 10u);
  EXPECT_EQ(c.entries[4].hash, journal::Hash("[S]\r\nk=v\r\n"));
}

TEST(StoreJournalTest, DamagedLastRecordIsIgnoredWholly) {
  const std::string whole = TwoRecords();
  const std::size_t first_length = journal::Decode(whole.substr(0, whole.size() - 1)).whole_bytes;
  ASSERT_GT(first_length, 0u);
  // Every cut inside the second record, and every single flipped byte in it.
  for (std::size_t cut = first_length; cut < whole.size(); ++cut) {
    journal::Contents c = journal::Decode(whole.substr(0, cut));
    EXPECT_EQ(c.entries.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(c.whole_bytes, first_length);
  }
  for (std::size_t at = first_length; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_EQ(journal::Decode(damaged).entries.size(), 2u) << "byte " << at;
  }
}

// ---- The store with its journal --------------------------------------------------------------

class StoreJournalStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Files are written back only when asked: the checkpoint thread waits a minute.
    Put("机器设置.ini", "[存储设置]\r\n写回延迟毫秒=60000\r\n");
    IniStore::StartBackground();
  }
  void TearDown() override {
    IniStore::StopBackground();
    StoreTest::TearDown();
  }
  // What a new process finds: nothing kept in memory, the journal replayed at the first access.
  void Restart() {
    IniStore::ResetCache();
    IniStore::HasPendingWrites();
  }
  bool JournalExists() const { return std::filesystem::exists(File("写入日志.dat")); }
  void PutJournal(const std::string& bytes) const { Put("写入日志.dat", bytes); }
};

TEST_F(StoreJournalStoreTest, CommitWritesTheJournalAndARestartReplaysIt) {
  Put("f.ini", "[S]\r\nold=1\r\n");
  IniStore::WriteValue("f.ini", "S", "k", "v");
  IniStore::DeleteKey("f.ini", "S", "old");
  IniStore::Commit();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nold=1\r\n") << "the file waits for its checkpoint";
  EXPECT_TRUE(JournalExists());

  Restart();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nk=v\r\n") << "replayed and checkpointed at first use";
  EXPECT_FALSE(JournalExists());
  EXPECT_EQ(IniStore::ReadValue("f.ini", "S", "k", ""), "v");
}

// The journal stays open between records; once a checkpoint has removed it, the next record
// must start a new journal file, not go to the removed one.
TEST_F(StoreJournalStoreTest, RecordsAfterACheckpointGoToANewJournal) {
  IniStore::WriteValue("f.ini", "S", "a", "1");
  IniStore::Commit();
  IniStore::FlushPendingWrites();
  EXPECT_FALSE(JournalExists());
  IniStore::WriteValue("f.ini", "S", "b", "2");
  IniStore::Commit();
  EXPECT_TRUE(JournalExists());
  IniStore::WriteValue("f.ini", "S", "c", "3");
  IniStore::Commit();
  Restart();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\na=1\r\nb=2\r\nc=3\r\n");
}

// A document with many edited lines is parsed again from the bytes its checkpoint wrote; edits
// made meanwhile are applied to the new one, and nothing changes in what is read or written.
TEST_F(StoreJournalStoreTest, ADocumentParsedAgainAfterItsCheckpointKeepsEveryEdit) {
  Put("机器设置.ini", "[存储设置]\r\n写回延迟毫秒=1\r\n");
  IniStore::StartBackground();  // reads the short delay
  std::string initial = "[A]\r\n;note\r\n[B]\r\nb=1\r\n";
  Put("f.ini", initial);
  IniDocument expected = IniDocument::Parse(initial);
  int step = 0;
  auto edit = [&] {
    const std::string key = "k" + std::to_string(step % 300);
    const std::string value = std::to_string(step);
    const char* section = step % 3 == 0 ? "B" : "A";
    IniStore::BeginBatch();
    EXPECT_TRUE(IniStore::WriteValue("f.ini", section, key, value));
    expected.SetValue(section, key, value);
    if (step % 7 == 0) {
      IniStore::DeleteKey("f.ini", "A", "k" + std::to_string(step % 50));
      expected.RemoveKey("A", "k" + std::to_string(step % 50));
    }
    IniStore::Commit();
    ++step;
  };
  // Edits go on until two checkpoints have written the file, then a while longer.
  std::string last = initial;
  for (int written = 0; written < 2;) {
    edit();
    if (std::string now = Disk("f.ini"); now != last) {
      ++written;
      last = now;
    }
  }
  for (int i = 0; i < 500; ++i) edit();
  EXPECT_EQ(IniStore::Document("f.ini")->Serialize(), expected.Serialize());
  IniStore::StopBackground();
  EXPECT_EQ(Disk("f.ini"), expected.Serialize());
}

TEST_F(StoreJournalStoreTest, ChangesOfABatchThatNeverCommittedAreNotReplayed) {
  IniStore::WriteValue("f.ini", "S", "a", "1");
  IniStore::Commit();
  IniStore::WriteValue("f.ini", "S", "b", "2");  // killed before its commit
  Restart();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\na=1\r\n");
}

TEST_F(StoreJournalStoreTest, StopWritesEveryFileBackAndDropsTheJournal) {
  IniStore::WriteValue("f.ini", "S", "k", "v");
  IniStore::Commit();
  IniStore::StopBackground();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(JournalExists());
  // Without the thread each commit writes the files itself.
  IniStore::WriteValue("f.ini", "S", "k", "w");
  IniStore::Commit();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nk=w\r\n");
}

TEST_F(StoreJournalStoreTest, OutsideEditWhileChangesArePendingKeepsBoth) {
  Put("f.ini", "[S]\r\nkept=1\r\n");
  IniStore::WriteValue("f.ini", "S", "mine", "2");
  IniStore::Commit();
  Put("f.ini", "[S]\r\nkept=1\r\nhand=edited\r\n");  // the operator's editor
  EXPECT_EQ(IniStore::ReadValue("f.ini", "S", "hand", ""), "edited");
  EXPECT_EQ(IniStore::ReadValue("f.ini", "S", "mine", ""), "2");
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nkept=1\r\nhand=edited\r\nmine=2\r\n");
}

TEST_F(StoreJournalStoreTest, OutsideEditThenKillKeepsBoth) {
  Put("f.ini", "[S]\r\nkept=1\r\n");
  IniStore::WriteValue("f.ini", "S", "mine", "2");
  IniStore::Commit();
  Put("f.ini", "[S]\r\nkept=1\r\nhand=edited\r\n");
  Restart();
  EXPECT_EQ(IniStore::ReadValue("f.ini", "S", "mine", ""), "2");
  EXPECT_EQ(Disk("f.ini"), "[S]\r\nkept=1\r\nhand=edited\r\nmine=2\r\n");
}

TEST_F(StoreJournalStoreTest, DeletedFileIsNotBroughtBackByTheJournal) {
  IniStore::WriteValue("day.ini", "S", "a", "1");
  IniStore::WriteValue("keep.ini", "S", "b", "2");
  IniStore::Commit();
  IniStore::DeleteFile("day.ini");
  EXPECT_FALSE(std::filesystem::exists(File("day.ini")));
  EXPECT_EQ(Disk("keep.ini"), "[S]\r\nb=2\r\n") << "checkpointed before the removal";
  IniStore::WriteValue("day.ini", "S", "c", "3");
  IniStore::Commit();
  Restart();
  EXPECT_EQ(Disk("day.ini"), "[S]\r\nc=3\r\n");
}

// A checkpoint replaces the file after announcing it in the journal; a kill between the two must
// not apply the changes twice (removing the first of two equal keys twice loses the second).
TEST_F(StoreJournalStoreTest, KillDuringACheckpointAppliesChangesOnce) {
  IniStore::StopBackground();
  const std::string before = "[S]\r\nk=1\r\nk=2\r\n";
  const std::string after = "[S]\r\nk=2\r\n";
  std::string change;
  journal::AppendEntry(change, journal::Kind::kRemoveKey, "f.ini", "S", "k");
  std::string checkpoint;
  journal::AppendCheckpoint(checkpoint, "f.ini", after);
  for (const std::string& on_disk : {before, after}) {
    SCOPED_TRACE(on_disk == before ? "file not yet replaced" : "file replaced");
    IniStore::ResetCache();
    Put("f.ini", on_disk);
    PutJournal(journal::Seal(change) + journal::Seal(checkpoint) + "RZJ1\x05");
    EXPECT_EQ(IniStore::ReadValue("f.ini", "S", "k", "<none>"), "2");
    EXPECT_EQ(Disk("f.ini"), after);
    EXPECT_FALSE(JournalExists());
  }
}

}  // namespace
}  // namespace razi::test
