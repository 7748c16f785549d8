// Font lookup through fontconfig: the named face, with Chinese coverage preferred, so a machine
// without the Windows faces falls back to an installed CJK font (WenQuanYi, Noto CJK).
#include <fontconfig/fontconfig.h>

#include "platform/fonts.h"
#include "platform/platform.h"

namespace razi::platform {

std::string FindFontFile(std::string_view gbk_face) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string result;
  const std::string family = GbkToUtf8(gbk_face);
  FcPattern* pattern = FcPatternCreate();
  if (pattern != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    if (langs != nullptr) {
      FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
      FcPatternAddLangSet(pattern, FC_LANG, langs);
      FcLangSetDestroy(langs);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &status);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      FcLangSet* covered = nullptr;
      // Only a font that really holds Chinese characters is of use.
      bool chinese = FcPatternGetLangSet(match, FC_LANG, 0, &covered) == FcResultMatch &&
                     FcLangSetHasLang(covered, reinterpret_cast<const FcChar8*>("zh-cn")) !=
                         FcLangDifferentLang;
      if (chinese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          file != nullptr) {
        result = Utf8ToGbk(reinterpret_cast<const char*>(file));
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return result;
}

}  // namespace razi::platform
