/*
 * Fetches answers from the lookup web services and turns them into group replies of several lines.
 * A JSON lookup goes through FetchJson, which requests the address, converts a UTF-8 body to GBK
 * unless told not to, and parses it. Lines then lays out labelled values read at dotted paths. The
 * horoscope lookup and the second weather source read plain text and reshape it with ReplaceAll.
 * Each report judges success by a "code" or "status" field, or by the length of the text. The
 * history lookup draws its text into a JPEG picture instead of sending words.
 */
#include "content/lookup_reports.h"

#include "common/text.h"
#include "delivery/media.h"
#include "image/avatar_layouts.h"
#include "image/picture.h"
#include "pipeline/reply.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi::content {
namespace {

void Reply(const GroupMessage& msg, std::string text) { SendReply(msg.context, msg.group, text); }

web::JsonDoc FetchJson(std::string_view service, const std::string& path_and_query,
                       bool utf8 = true) {
  web::JsonDoc doc;
  const std::string body = web::WebRequest(web::ServiceUrl(service, path_and_query));
  // The result of Parse is dropped; each caller tests a status field of the document instead.
  doc.Parse(utf8 ? web::Utf8ToGbk(body) : body);
  return doc;
}

// "label" + value lines joined by "\r\n", the values read at their paths.
std::string Lines(const web::JsonDoc& doc,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> rows) {
  std::string out;
  for (const auto& [label, path] : rows) {
    // The separator goes only between rows, so two rows give "A：x\r\nB：y" with no trailing break.
    if (!out.empty()) out += "\r\n";
    out += std::string(label) + doc.GetText(path);
  }
  return out;
}

}  // namespace

std::string CleanWebText(std::string_view text) {
  // For example, "a,b.<br>c" becomes "a，b。\r\nc".
  return ReplaceAll(ReplaceAll(ReplaceAll(text, "<br>", "\r\n"), ",", "，"), ".", "。");
}

std::string LfToCrLf(std::string_view text) { return ReplaceAll(text, "\n", "\r\n"); }

void ReplyHoroscope(const GroupMessage& msg, const std::string& sign) {
  const std::string body = web::Utf8ToGbk(web::PlainGet(web::ServiceUrl(
      web::service::kLookups, "/api/xingzuo.php?msg=" + web::ScriptUrlEncode(sign))));
  // "\\n" is the two characters backslash and n as the service writes them, not a real line feed.
  std::string text = ReplaceAll(ReplaceAll(ReplaceAll(body, "\\n", "\r\n"), ",", "，"), ".", "。");
  // A body shorter than 41 bytes is taken as an error answer rather than a reading.
  if (text.size() < 41) text = "查询失败，请检查星座名称是否正确，或系统繁忙请稍后试试！";
  Reply(msg, text);
}

void ReplyWeather(const GroupMessage& msg, const std::string& city) {
  const web::JsonDoc doc = FetchJson(
      web::service::kWeather, "/api/tian?city=" + web::ScriptUrlEncode(city + "市"));
  // The code is compared as text; any answer but "200" falls through to the second source below.
  if (doc.GetText("code") == "200") {
    const std::string report =
        "查询城市：" + city + "市\r\n" +
        Lines(doc, {{"当前温度：", "data.degree"},
                    {"最高温度：", "data.max_degree"},
                    {"最低温度：", "data.min_degree"},
                    {"湿度：", "data.humidity"},
                    {"降水：", "data.precipitation"},
                    {"压力：", "data.pressure"},
                    {"天气：", "data.weather"},
                    {"风向：", "data.windn"},
                    {"风级：", "data.windr"},
                    {"日出：", "data.sunup"},
                    {"日落：", "data.sunset"},
                    {"提示：", "data.tips"}});
    // The warning-signal phrase is shortened to "预警" in the whole report.
    Reply(msg, ReplaceAll(report, "黄色预警信号", "预警"));
    return;
  }
  // The second source answers plain text.
  const std::string body = web::Utf8ToGbk(web::PlainGet(web::ServiceUrl(
      web::service::kWeather,
      "/api/za/tianqi.php?city=" + web::ScriptUrlEncode(city) + "&type=text")));
  // The excerpt between "地区" and "-" gets "地区" put in front and its line feeds widened to "\r\n".
  std::string text = ReplaceAll("地区" + LfToCrLf(web::TextBetween(body, "地区", "-")),
                                "黄色预警信号", "预警");
  // A text shorter than 11 bytes counts as no result.
  if (text.size() < 11) text = "查询失败，请检查地区名称是否正确，或系统繁忙请稍后试试！";
  Reply(msg, text);
}

void ReplyHeroRanking(const GroupMessage& msg, const std::string& hero) {
  const web::JsonDoc doc =
      FetchJson(web::service::kLookups,
                "/api/zhanli.php?hero=" + web::ScriptUrlEncode(hero) + "&type=aqq");
  if (doc.GetText("code") != "200") {
    Reply(msg, "查询失败，请检查英雄名称是否正确，或系统繁忙请稍后试试！");
    return;
  }
  Reply(msg, "查询英雄：" + hero + "\r\n" +
                 Lines(doc, {{"查询平台：", "data.platform"},
                             {"区域：", "data.area"},
                             {"区域战力：", "data.areaPower"},
                             {"城市：", "data.city"},
                             {"城市战力：", "data.cityPower"},
                             {"省份：", "data.province"},
                             {"省份战力：", "data.provincePower"},
                             {"国标：", "data.国标"},
                             {"更新时间：", "data.updatetime"}}));
}

// Both the unknown-area reply and the price report return false, so only the bare prompt signals
// the caller.
bool ReplyFuelPrices(const GroupMessage& msg, const std::string& area) {
  // This service answers GBK already.
  const web::JsonDoc doc = FetchJson(
      web::service::kLookups, "/oilprice/api?area=" + web::ScriptUrlEncode(area), false);
  // The whole text is compared, so the bare word with anything after it, even a space, goes on to
  // the status check.
  if (msg.text == "油价查询") {
    Reply(msg, "请发送：油价查询＋地区");
    return true;
  }
  // This service marks success with status "1", not with code "200" as the others do.
  if (doc.GetText("status") != "1") {
    Reply(msg,
          "请检查地区名称是否正确！支持：北京,上海,江苏,天津,重庆,江西,辽宁,安徽,内蒙古,福建,宁夏,"
          "甘肃,青海,广东,山东,广西,山西,贵州,陕西,海南,四川,河北,西藏,河南,新疆,黑龙江,吉林,"
          "云南,湖北,浙江,湖南");
    return false;
  }
  Reply(msg, "更新日期：" + doc.GetText("data.date") + "\r\n地区：" + area + "\r\n" +
                 Lines(doc, {{"0#柴油：", "data.p0"},
                             {"92#汽油：", "data.p92"},
                             {"95#汽油：", "data.p95"},
                             {"98#汽油：", "data.p98"}}));
  return false;
}

void ReplyHistoryPicture(const GroupMessage& msg) {
  const web::JsonDoc doc = FetchJson(web::service::kLookups, "/api/za/lishi.php?format=json");
  if (doc.GetText("code") != "200") {
    Reply(msg, "接口出错了呢，请联系开发者！");
    return;
  }
  // Commas in the joined text become line breaks, so each comma-separated entry gets its own line
  // in the picture.
  const std::string text = ReplaceAll(">>>历史上的今天<<<\r\n日期：" + doc.GetText("day") +
                                          "\r\n" + doc.GetText("content"),
                                      ",", "\r\n");
  // The text is drawn into a picture, encoded as JPEG and sent as bytes, captioned "历史今天".
  delivery::SendPictureBytes(msg.context, msg.group, "历史今天",
                             image::EncodeJpeg(image::HistoryTextPicture(text)));
}

}  // namespace razi::content
