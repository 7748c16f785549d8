// The eleven functions the host calls. Each copies its arguments (a null pointer is an empty
// text), runs its handler, commits its changes to the store's journal and returns. Messages and
// events are handled only while the plugin holds its data folder (host/data_folder_gate.h). Nothing thrown
// inside ever reaches the host: it is caught here and logged.
//
// Every export but "unload" and "settings" runs in a message turn (store/message_hold.h), so a
// restore from the settings window holds them off while it swaps the data folder's files. The
// settings export only opens the window. Unload takes no turn: it first joins the window's
// threads (a restore running among them ends first) and then lets the folder go.
#include <exception>
#include <optional>
#include <string>

#include "host/data_folder_gate.h"
#include "host/export_names.h"
#include "host/intake.h"
#include "host/plugin.h"
#include "pipeline/group_pipeline.h"
#include "pipeline/reply.h"
#include "settings_ui/panel.h"
#include "store/ini_store.h"
#include "store/message_hold.h"

#if defined(_WIN32) && defined(__i386__)
// Undecorated names come from razi.def, which maps each GBK name to these functions.
#define RAZI_EXPORT(name, gbk) extern "C" __attribute__((stdcall)) name
#elif defined(_WIN32)
// x86-64 Windows has one calling convention; razi.def maps each GBK name to these functions.
#define RAZI_EXPORT(name, gbk) extern "C" name
#else
#define RAZI_EXPORT(name, gbk) extern "C" __attribute__((visibility("default"))) name __asm__(gbk)
#endif

namespace {

std::string Arg(const char* text) { return text == nullptr ? std::string() : std::string(text); }

enum class Turn { kTake, kNone };

template <typename Result, typename Work>
Result Guarded(Result on_failure, Work&& work, Turn turn = Turn::kTake) {
  std::optional<razi::MessageTurn> taken;
  if (turn == Turn::kTake) taken.emplace();
  Result result = on_failure;
  try {
    razi::IniStore::BeginBatch();
    result = work();
  } catch (const std::exception& e) {
    try {
      razi::WriteLog(std::string("[严重]插件内部错误>") + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      razi::WriteLog("[严重]插件内部错误");
    } catch (...) {
    }
  }
  try {
    razi::IniStore::Commit();
  } catch (...) {
  }
  return result;
}

}  // namespace

using Text = const char*;

RAZI_EXPORT(Text RaziInitialize(Text), RAZI_EXPORT_INIT);
RAZI_EXPORT(int RaziEnable(Text), RAZI_EXPORT_ENABLE);
RAZI_EXPORT(int RaziDisable(Text), RAZI_EXPORT_DISABLE);
RAZI_EXPORT(int RaziUnload(Text), RAZI_EXPORT_UNLOAD);
RAZI_EXPORT(int RaziSettings(Text), RAZI_EXPORT_SETTINGS);
RAZI_EXPORT(int RaziGroupMessage(Text, Text, Text, Text, Text), RAZI_EXPORT_GROUP_MESSAGE);
RAZI_EXPORT(int RaziPrivateMessage(Text, Text, Text, Text), RAZI_EXPORT_PRIVATE_MESSAGE);
RAZI_EXPORT(int RaziNormalEvent(Text, Text, Text, Text, Text, Text), RAZI_EXPORT_NORMAL_EVENT);
RAZI_EXPORT(int RaziChannelMessage(Text, Text, Text, Text, Text, Text),
            RAZI_EXPORT_CHANNEL_MESSAGE);
RAZI_EXPORT(int RaziChannelDirect(Text, Text, Text, Text, Text, Text), RAZI_EXPORT_CHANNEL_DIRECT);
RAZI_EXPORT(int RaziChannelEvent(Text, Text, Text, Text, Text, Text, Text),
            RAZI_EXPORT_CHANNEL_EVENT);

Text RaziInitialize(Text) {
  static const std::string fallback = razi::PluginInfoText();
  return Guarded<Text>(fallback.c_str(), [] { return razi::InitializePlugin(); });
}

int RaziEnable(Text) {
  return Guarded(0, [] {
    razi::RecordStartTime();
    razi::SetPluginEnabled(true);
    return 0;
  });
}

int RaziDisable(Text) {
  return Guarded(0, [] {
    razi::settings_ui::CloseSettingsPanel();
    razi::ReleaseDataFolder();
    return 0;
  });
}

int RaziUnload(Text) {
  return Guarded(0, [] {
    razi::settings_ui::ShutdownSettingsPanel();
    razi::ReleaseDataFolder();
    return 0;
  }, Turn::kNone);
}

int RaziSettings(Text) {
  return Guarded(0, [] {
    razi::settings_ui::OpenSettingsPanel();
    return 0;
  }, Turn::kNone);
}

int RaziGroupMessage(Text context, Text group, Text sender, Text text, Text) {
  return Guarded(
      0, [&] {
        if (!razi::ServeMessage(Arg(context))) return 0;  // another plugin has the data folder
        return razi::RunGroupPipeline(Arg(context), Arg(group), Arg(sender), Arg(text));
      });
}

int RaziPrivateMessage(Text context, Text sender, Text text, Text) {
  return Guarded(0, [&] {
    if (!razi::ServeMessage(Arg(context))) return 0;
    return razi::HandlePrivateMessage(Arg(context), Arg(sender), Arg(text));
  });
}

int RaziNormalEvent(Text context, Text target, Text, Text, Text type, Text) {
  return Guarded(0, [&] {
    if (!razi::ServeMessage(Arg(context))) return 0;
    return razi::HandleNormalEvent(Arg(context), Arg(target), Arg(type));
  });
}

int RaziChannelMessage(Text, Text, Text, Text, Text, Text) { return 0; }
int RaziChannelDirect(Text, Text, Text, Text, Text, Text) { return 0; }
int RaziChannelEvent(Text, Text, Text, Text, Text, Text, Text) { return 0; }
