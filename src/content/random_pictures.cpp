#include "content/random_pictures.h"

#include <iterator>

#include "delivery/media.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::content {
namespace {

enum class Fetch {
  kHost,          // the host fetches the address itself
  kPlainGet,      // downloaded, sent as a file
  kInet,          // downloaded with InetRequest, sent as a file
  kJsonThenFile,  // JSON answer naming the picture, which is downloaded and sent as a file
  kJsonAddress,   // JSON answer naming the picture, whose address goes to the host
};

struct RandomPicture {
  std::string_view word;
  std::string_view path;  // path and query on the picture service
  Fetch fetch;
  std::string_view reply;
  std::string_view json_field = {};
};

constexpr RandomPicture kPictures[] = {
    {"动漫图片", "/api/tu/ercy1.php", Fetch::kHost, "动漫图片来咯！"},
    {"电脑壁纸", "/api/gzl_ACG.php?type=image&form=pc", Fetch::kHost, "电脑壁纸来咯！"},
    {"原神壁纸", "/api/gzl_ACG.php?type=image&form=原神", Fetch::kHost, "原神图片来咯！"},
    {"ai壁纸", "/api/gzl_ACG.php?type=image&form=ai", Fetch::kHost, "ai图片来咯！"},
    {"动漫头像", "/api/gzl_ACG.php?type=image&form=头像", Fetch::kHost, "动漫头像来咯！"},
    {"风景图片", "/api/gzl_ACG.php?type=image&form=风景", Fetch::kHost, "风景图片来咯！"},
    {"随机头像", "/api/sjtx2.php?type=image&from=随机头像", Fetch::kHost, "随机头像来咯！"},
    {"男生头像", "/api/sjtx2.php?type=image&from=男生头像", Fetch::kHost, "男生头像来咯！"},
    {"女生头像", "/api/sjtx2.php?type=image&from=女生头像", Fetch::kHost, "女生头像来咯！"},
    {"情侣头像", "/api/sjtx2.php?type=image&from=情侣", Fetch::kHost, "情侣头像来咯！"},
    {"三坑图片", "/api/beautifulgirl/?type=image", Fetch::kHost, "三坑图片来咯！"},
    {"jk图片", "/api/jk.php", Fetch::kPlainGet, "客官你的jk来咯！"},
    {"cos图片", "/api/yscos.php", Fetch::kPlainGet, "客官你的cos来咯！"},
    {"白丝图片", "/api/baisi?return=302", Fetch::kPlainGet, "客官你的白丝来咯！"},
    {"黑丝图片", "/api/heisi?return=302", Fetch::kPlainGet, "客官你的黑丝来咯！"},
    {"帅哥图片", "/API/boy/api.php", Fetch::kPlainGet, "客官你的帅哥来咯！"},
    {"腿控图片", "/API/meizi/api.php", Fetch::kInet, "客官你的腿控来咯！"},
    {"手绘图片", "/API/v1/shouhui/api.php", Fetch::kPlainGet, "客官你的手绘来咯！"},
    {"美女图片", "/api/meinvpic", Fetch::kJsonThenFile, "客官你的美女来咯！", "data"},
    {"买家秀", "/api/taobao/img.php", Fetch::kJsonAddress, "客官你的买家秀来咯！", "imgurl"},
};

// The picture address a JSON answer names; the body is read as it came (the field is an ASCII
// address).
std::string AddressFromJson(const std::string& url, std::string_view field) {
  web::JsonDoc doc;
  if (!doc.Parse(web::WebRequest(url))) return {};
  return doc.GetText(field);
}

}  // namespace

void SendRandomPicture(const GroupMessage& msg, std::string_view word) {
  for (const RandomPicture& p : kPictures) {
    if (p.word != word) continue;
    const std::string url = web::ServiceUrl(web::service::kPictures, p.path);
    const std::string reply(p.reply);
    switch (p.fetch) {
      case Fetch::kHost:
        delivery::SendPictureByUrl(msg.context, msg.group, reply, url);
        break;
      case Fetch::kPlainGet:
        delivery::SendPictureFile(
            msg.context, msg.group, reply,
            delivery::DownloadToWorkingFile(url, delivery::MediaKind::kPicture));
        break;
      case Fetch::kInet:
        delivery::SendPictureBytes(msg.context, msg.group, reply, web::InetRequest(url));
        break;
      case Fetch::kJsonThenFile:
        delivery::SendPictureFile(
            msg.context, msg.group, reply,
            delivery::DownloadToWorkingFile(AddressFromJson(url, p.json_field),
                                            delivery::MediaKind::kPicture));
        break;
      case Fetch::kJsonAddress:
        delivery::SendPictureByUrl(msg.context, msg.group, reply,
                                   AddressFromJson(url, p.json_field));
        break;
    }
    return;
  }
}

}  // namespace razi::content
