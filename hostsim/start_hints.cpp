/*
 * Builds the text shown when the host console starts: a fixed block of sample commands, then, only
 * when web::UnconfiguredServices reports keys for the settings file read from the run's data
 * folder, those keys and where to set them. A settings file that cannot be read is passed on as
 * empty text.
 */
#include "start_hints.h"

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/services.h"

namespace razi::sim {

std::string StartHints() {
  const std::string data_folder = DataDirOfHostRun();
  const std::string settings_file =
      platform::ReadWholeFile(data_folder + std::string(kSettingsFile)).value_or("");
  std::string text =
      "Try these lines:\n"
      "  绑定123456            bind this member to a QQ number (most commands need one)\n"
      "  签到                  check in for today's points\n"
      "  扔漂流瓶 你好         throw a drift bottle; 捡漂流瓶 picks one\n"
      "  指令大全              the command list\n";
  const auto missing = web::UnconfiguredServices(settings_file);
  if (missing.empty()) return text;
  text += "Web services without an address (their commands answer with their failure reply):\n ";
  for (const std::string& key : missing) text += " " + key;
  text += "\nSet them in " + data_folder + std::string(kSettingsFile) + ", section [" +
          std::string(web::kServiceSection) + "]: one key per service, or " +
          std::string(web::kAllServicesKey) +
          " for all of them (docs/services.md lists the keys and paths).\n";
  return text;
}

}  // namespace razi::sim
