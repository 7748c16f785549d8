/*
 * Runs the drawing command in two requests. Submit posts the prompt with browser-like headers and
 * a Referer rebuilt from the page settings. After a fixed wait, Poll cuts the task id, token and
 * timestamp out of the submission answer and asks once for the result. DrawingAddresses extracts
 * the picture addresses from that answer, and DrawPicture downloads the first one into a working
 * file and replies. The page settings are read once per command and used by both requests.
 */
#include "content/ai_drawing.h"

#include <cctype>

#include "common/random.h"
#include "common/text.h"
#include "common/wait.h"
#include "delivery/media.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"
#include "store/ini_store.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/regex_matcher.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi::content {
namespace {

constexpr std::string_view kStopwatch = "绘画耗时";
constexpr std::string_view kSubmitPath = "/sf/vsearch/image/aigc/generate";
constexpr std::string_view kQueryPath = "/sf/vsearch/image/aigc/query";
constexpr std::string_view kPagePath = "/sf/vsearch/image/front/wise/aigc";
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_3_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.3.1 Mobile/15E148 Safari/604.1";
// This is the only pause between the submission and the single poll; a task not finished by then
// ends as a failure.
constexpr std::int64_t kResultWaitMs = 5000;

struct PageVisit {
  std::string sample_prompt, lid, cookies;
  // All three settings must be non-empty; any empty one skips both requests.
  bool Complete() const { return !sample_prompt.empty() && !lid.empty() && !cookies.empty(); }
};

PageVisit ReadPageVisit() {
  auto read = [](std::string_view key) {
    return IniStore::ReadValue(kSettingsFile, kDrawingSection, key, "");
  };
  return {read("示例描述"), read("lid"), read("Cookie")};
}

// Scheme and host (with port) of an address.
std::string OriginOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t path = url.find('/', scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped, so a"b becomes "a\"b"; control characters are
    // copied as they are.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Component(std::string_view text) { return web::ScriptUrlEncode(text, 1); }

std::string RefererOf(const PageVisit& visit) {
  const std::string imgcontent =
      "{\"isGenerate\":1,\"aigcQuery\":" + JsonString(visit.sample_prompt) + "}";
  return web::ServiceUrl(web::service::kDrawing, std::string(kPagePath)) +
         "?atn=aigc&fr=alawise&imgcontent=" + Component(imgcontent) +
         "&isImmersive=1&lid=" + Component(visit.lid) +
         "&pd=image_scene&sa=searchpromo_aidraw_topbanner&tn=vsearch&top=" +
         Component("{\"sfhs\":1}") + "&word=" + Component(visit.sample_prompt);
}

// Submits the task; the service's answer as text.
std::string Submit(const std::string& prompt, const PageVisit& visit) {
  web::WebOptions options;
  options.url = web::ServiceUrl(web::service::kDrawing, std::string(kSubmitPath));
  options.method = 1;
  options.no_redirect = true;
  options.body_bytes = "query=" + web::PercentEncode(prompt, true, false) +
                       "&querycate=5&width=512&height=512&modelParameter%5Bquality%5D=0"
                       "&modelParameter%5Bid%5D=0";
  options.headers =
      "Accept: application/json, text/plain, */*\r\n"
      "Sec-Fetch-Site: same-origin\r\n"
      "Accept-Language: zh-CN,zh-Hans;q=0.9\r\n"
      "Sec-Fetch-Mode: cors\r\n"
      "Origin: " +
      OriginOf(options.url) +
      "\r\n"
      "User-Agent: " +
      std::string(kUserAgent) +
      "\r\n"
      "Referer: " +
      RefererOf(visit) +
      "\r\n"
      "Sec-Fetch-Dest: empty\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "Connection: keep-alive";
  web::WinHttpTextRequest(options);
  // The answer is taken from options.response_bytes and converted from UTF-8 to GBK.
  return web::Utf8ToGbk(options.response_bytes);
}

// Asks once for the task's result; the answer as text.
std::string Poll(const std::string& submitted, const PageVisit& visit) {
  // The three query values are cut from the submission answer between fixed markers and put into
  // the query as they are. The cookie setting is sent only with this request, and the Origin
  // header only with the submission.
  const std::string taskid =
      web::TextBetween(submitted, "status#引号:0,#引号taskid#引号:", ",#引号descList#引号");
  const std::string token =
      web::TextBetween(submitted, "#引号token#引号:#引号", "#引号,#引号taskStrategyData");
  const std::string timestamp =
      web::TextBetween(submitted, "timestamp#引号:#引号", "#引号,#引号token");
  web::WebOptions options;
  options.url =
      web::ServiceUrl(web::service::kDrawing, std::string(kQueryPath) + "?taskid=" + taskid +
                                                  "&token=" + token + "&timestamp=" + timestamp);
  options.no_redirect = true;
  options.cookies = visit.cookies;
  options.headers =
      "Sec-Fetch-Site: same-origin\r\n"
      "Sec-Fetch-Mode: cors\r\n"
      "Accept: application/json, text/plain, */*\r\n"
      "User-Agent: " +
      std::string(kUserAgent) +
      "\r\n"
      "Referer: " +
      RefererOf(visit) +
      "\r\n"
      "Sec-Fetch-Dest: empty\r\n"
      "Accept-Language: zh-CN,zh-Hans;q=0.9\r\n"
      "Connection: keep-alive";
  return web::StreamRecode(web::InetRequest(options), "UTF-8", "GBK");
}

// The first `limit` occurrences of the escape \u0026 (in any case) turned back into "&".
std::string UnescapeAmpersands(std::string text, int limit) {
  constexpr std::string_view kEscape = "\\u0026";
  std::size_t pos = 0;
  for (int done = 0; done < limit;) {
    std::size_t found = std::string::npos;
    for (std::size_t i = pos; i + kEscape.size() <= text.size(); ++i) {
      bool same = true;
      for (std::size_t k = 0; k < kEscape.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(text[i + k])) == kEscape[k];
      if (same) {
        found = i;
        break;
      }
    }
    if (found == std::string::npos) break;
    text[found] = '&';  // the escape's first byte becomes "&", the rest goes
    text.erase(found + 1, kEscape.size() - 1);
    // Scanning resumes right after the new "&", so text before it is never searched again.
    pos = found + 1;
    ++done;
  }
  return text;
}

}  // namespace

std::string DrawingAddresses(std::string_view answer) {
  web::RegexMatcher matcher;
  // The answer is "错误" when the pattern cannot be built or finds nothing.
  if (!matcher.Create("src#引号:#引号(.*?)#引号,#引号wmkSrc", answer, false, false, true, true) ||
      matcher.MatchCount() == 0)
    return "错误";
  std::string out;
  // Matches are numbered from 1 and group 1 is the address. For example, two matches give "a|b|",
  // each with at most three escaped ampersands restored.
  for (int i = 1; i <= matcher.MatchCount(); ++i)
    out += UnescapeAmpersands(matcher.SubmatchText(i, 1), 3) + "|";
  return out;
}

void DrawPicture(const GroupMessage& msg, std::string_view word) {
  // The stopwatch starts before everything else, so the elapsed time reported later covers the
  // notice, both requests, the 5-second wait and the download.
  StopwatchStart(kStopwatch);
  // The prompt is the raw message with every occurrence of the command word and every CRLF
  // removed, not only the leading word.
  const std::string prompt = RemoveEverywhere(RemoveEverywhere(msg.raw, word), "\r\n");
  const std::string label = RandomLetters(5, 0) + RandomDigits(5, 1);
  std::string notice = "任务ID：" + label + "\r\n绘画任务提交成功！\r\n预计耗时5-10s";
  // The notice with the task label goes out before any request, so the user receives it even when
  // the drawing fails.
  SendReply(msg.context, msg.group, notice);
  // The working-file slot is drawn from 1 to kPictureFileCount before any request is made.
  const int n = static_cast<int>(RandomInt(1, delivery::kPictureFileCount));

  const PageVisit visit = ReadPageVisit();
  std::string addresses = "错误";
  if (visit.Complete() &&
      !web::ServiceUrl(web::service::kDrawing, std::string(kSubmitPath)).empty()) {
    const std::string submitted = Submit(prompt, visit);
    WaitMilliseconds(kResultWaitMs);
    addresses = DrawingAddresses(Poll(submitted, visit));
  }
  const std::string failure =
      "绘画任务ID：" + label + "\r\n绘画失败，服务器繁忙。要不客官你换一个绘画内容试试！";
  if (addresses == "错误") {
    std::string reply = failure;
    SendReply(msg.context, msg.group, reply);
    return;
  }
  const std::string path = delivery::WorkingFilePath(delivery::MediaKind::kPicture, n);
  // Only the text before the first "|" is downloaded, into slot n.
  delivery::WriteWorkingFile(path, web::PlainGet(addresses.substr(0, addresses.find('|'))));
  std::string reply =
      "任务ID：" + label + "\r\n耗时：" + StopwatchElapsed(kStopwatch) + "\r\n客官你的绘画来咯！";
  // The failure text is handed to SendReply together with the picture path.
  SendReply(msg.context, msg.group, reply, path, failure);
}

}  // namespace razi::content
