// "猜数字": guess a number from 1 to 20 and win 20 points.
#include "checkin/points.h"
#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "games/games.h"
#include "pipeline/reply.h"

namespace razi {
namespace {
constexpr std::int64_t kPrize = 20;
}  // namespace

void NumberGuessing(const GroupMessage& message) {
  if (message.text.compare(0, 6, "猜数字") != 0) return;
  // Every digit of the message, joined: "1a5" is 15; no digit is 0. A number too long for 64
  // bits is out of range like any other.
  const std::string digits = DigitsOnly(message.text);
  const std::int64_t guess = digits.empty() ? 0 : ParseLeadingInteger(digits).value_or(-1);
  std::string reply;
  if (guess < 1 || guess > 20) {
    reply = "请选择1-20的数字！\r\n例如：猜数字10";
  } else if (const std::int64_t drawn = RandomInt(1, 20); guess != drawn) {
    reply = "抱歉，本次正确的数字是：" + DecimalText(drawn);
  } else if (auto balance = CheckedAdd(GetPoints(message.user), kPrize); !balance) {
    reply = "恭喜你猜对了：" + DecimalText(drawn) + "\r\n你的积分已达上限，本次无法获得奖励";
  } else {
    SetPoints(message.user, DecimalText(*balance));
    reply = "恭喜你猜对了：" + DecimalText(drawn) + "\r\n奖励积分：" + DecimalText(kPrize);
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
