// "加积分" + UserQQ + "*" + amount: the owner grants (or, with a negative amount, takes) points.
#include "checkin/points.h"
#include "common/number.h"
#include "common/text.h"
#include "owner/owner.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "web/text_extract.h"

namespace razi {

void GrantPointsCommand(const GroupMessage& message) {
  const std::string target = web::TextBetween(message.text, "加积分", "*");
  const std::string amount_text = RemoveEverywhere(message.text, "加积分" + target + "*");
  std::string reply;
  if (target.empty() || GetBindingMark(target) != "已绑定") {
    reply = "该用户不存在！";
  } else if (auto amount = ParseLeadingInteger(amount_text); !amount) {
    reply = "积分数量超出范围，本次加积分未执行！";
  } else if (auto balance = CheckedAdd(GetPoints(target), *amount); !balance) {
    // The sum would not fit 64 bits: refused rather than wrapped.
    reply = "积分数量超出范围，本次加积分未执行！";
  } else {
    SetPoints(target, DecimalText(*balance));
    reply = "积分数量成功＋" + DecimalText(*amount);
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
