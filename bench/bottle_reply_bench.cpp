// An anonymous reply to a bottle ("回复漂流瓶" + number + text) and an answer in a thread ("回复"
// + reply number + text) beside a comment ("评论" + number + "#" + text), in a sea of 10k / 100k
// published bottles with 100k / 1M stored replies (ten comments a bottle as well) and 100k users.
// Each message is one batch of the store: it begins, runs the command and commits, as the export
// does.
//
//   build/dev/razi_bottle_reply_bench
#include <benchmark/benchmark.h>

#include <string>

#include "bottles/bottle_replies.h"
#include "bottles/bottle_store.h"
#include "bottles/likes_and_comments.h"
#include "clocked_data_folder.h"
#include "pipeline/group_pipeline.h"
#include "store/ini_store.h"
#include "web/network_clock.h"

namespace {

constexpr int kUsers = 100000;

std::string UserQQ(int i) { return std::to_string(1000000 + i % kUsers); }
std::string Bottle(int i) { return "100" + std::to_string(i); }

class Sea {
 public:
  Sea(int bottles, int replies) : bottles_(bottles) {
    Write("机器设置.ini", folder_.ServiceAddresses() +
                              "[主人QQ]\r\nQQ=900001\r\n[瓶子配置]\r\n违禁词=坏词#广告\r\n");
    Write("附加设置.ini", "[漂流瓶]\r\n每日回复上限=1000000000\r\n");
    std::string sea = "[漂流瓶数量]\r\n数量=" + std::to_string(bottles) + "\r\n";
    std::string comments = "[评论内容]\r\n";
    for (int i = 0; i < bottles; ++i) {
      sea += "[" + Bottle(i) + "]\r\n用户QQ=" + UserQQ(i) +
             "\r\n瓶子内容=今天的海风很温柔【换行】愿你也一切都好\r\n扔出时间="
             "2024年9月21日14时5分30秒\r\n";
      comments += Bottle(i) + "=";
      for (int c = 0; c < 10; ++c)
        comments += "2023/11/20 10:00*" + UserQQ(i + c + 1) + "*真不错呀#";
      comments += "\r\n";
    }
    // The replies spread over the bottles in turn; reply n belongs to bottle (n - 1) % bottles.
    std::string threads = "[回复数量]\r\n数量=" + std::to_string(replies) + "\r\n[回复内容]\r\n";
    std::string index = "[回复编号]\r\n";
    std::vector<std::string> lists(static_cast<std::size_t>(bottles));
    for (int n = 1; n <= replies; ++n) {
      const int b = (n - 1) % bottles;
      lists[static_cast<std::size_t>(b)] += std::to_string(n) + "*" + UserQQ(b + 1) + "*" +
                                            ((n / bottles) % 2 ? "作者" : "回复者") +
                                            "*2023/11/20 10:00*你好呀，陌生人#";
      index += std::to_string(n) + "=" + Bottle(b) + "\r\n";
    }
    for (int b = 0; b < bottles; ++b) {
      threads += Bottle(b) + "=" + lists[static_cast<std::size_t>(b)] + "\r\n";
    }
    Write(std::string(razi::kPublishedFile), sea);
    Write("漂流瓶评论.ini", comments);
    Write(std::string(razi::kRepliesFile), threads + index);
    std::string notices = "[通知内容]\r\n";
    for (int u = 0; u < kUsers; ++u) {
      notices += UserQQ(u) + "=#2024/9/21 14:05->漂流瓶ID：1007审核已通过！\r\n";
    }
    Write("用户通知.ini", notices);
    razi::StampNow();  // the first clock reading
    for (std::string_view file :
         {razi::kSettingsFile, razi::kPublishedFile, std::string_view("附加设置.ini"),
          std::string_view("漂流瓶评论.ini"), razi::kRepliesFile,
          std::string_view("用户通知.ini")}) {
      razi::IniStore::Document(file);
    }
    razi::IniStore::StartBackground();  // files are rewritten off the message path
  }
  ~Sea() { razi::IniStore::StopBackground(); }

  // One group message of `user` through the bottle command `command`, in a batch of its own.
  void Message(void (*command)(const razi::GroupMessage&), const std::string& user,
               const std::string& text) const {
    static const std::string context, group = "g1";
    const razi::GroupMessage message{context, group, user, user, text, text};
    razi::IniStore::BeginBatch();
    command(message);
    razi::IniStore::Commit();
  }
  int bottles() const { return bottles_; }

 private:
  void Write(const std::string& gbk_name, const std::string& text) const {
    folder_.Write(gbk_name, text);
  }

  razi::bench::ClockedDataFolder folder_;
  int bottles_;
};

// A bottle spread over the sea for the i-th message.
int Pick(int i, int bottles) {
  return static_cast<int>((static_cast<long long>(i) * 7919) % bottles);
}

struct Sent {
  std::string user, text;
};

// Runs one message of `command` per iteration in a sea of range(0) bottles and range(1) replies;
// `next` gives the i-th message's sender and text.
template <typename Next>
void RunMessages(benchmark::State& state, void (*command)(const razi::GroupMessage&), Next next) {
  Sea sea(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int i = 0;
  for (auto _ : state) {
    const Sent sent = next(sea, static_cast<int>(state.range(1)), i++);
    sea.Message(command, sent.user, sent.text);
  }
}

void BM_Comment(benchmark::State& state) {
  RunMessages(state, &razi::LikesViewsAndComments, [](const Sea& sea, int, int i) {
    const int b = Pick(i, sea.bottles());
    return Sent{UserQQ(b + 3), "评论" + Bottle(b) + "#真不错呀"};
  });
}

// A member who is not the author answers the bottle (continuing their thread).
void BM_ReplyToBottle(benchmark::State& state) {
  RunMessages(state, &razi::BottleReplies, [](const Sea& sea, int, int i) {
    const int b = Pick(i, sea.bottles());
    return Sent{UserQQ(b + 1), "回复漂流瓶" + Bottle(b) + " 你好呀"};
  });
}

// The author answers a stored reply of one of their bottles.
void BM_AnswerInThread(benchmark::State& state) {
  RunMessages(state, &razi::BottleReplies, [](const Sea& sea, int replies, int i) {
    // A reply number from the newest ten per bottle, so it is still stored.
    const int n = replies - Pick(i, std::min(replies, sea.bottles() * 10));
    return Sent{UserQQ((n - 1) % sea.bottles()), "回复" + std::to_string(n) + " 谢谢你"};
  });
}

#define REPLY_ARGS                    \
  ArgNames({"bottles", "replies"})    \
      ->Args({10000, 100000})         \
      ->Args({100000, 100000})        \
      ->Args({100000, 1000000})       \
      ->Unit(benchmark::kMicrosecond) \
      ->MinTime(1.0)

BENCHMARK(BM_Comment)->REPLY_ARGS;
BENCHMARK(BM_ReplyToBottle)->REPLY_ARGS;
BENCHMARK(BM_AnswerInThread)->REPLY_ARGS;

}  // namespace

BENCHMARK_MAIN();
