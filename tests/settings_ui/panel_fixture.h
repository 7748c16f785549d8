// A fresh data folder, every web service pointed at a fake one on 127.0.0.1, and a fresh
// settings window model.
#pragma once

#include <string>
#include <vector>

#include "settings_ui/frame.h"
#include "settings_ui/panel_events.h"
#include "settings_ui/panel_model.h"
#include "store/ini_store.h"
#include "support/fake_web_service.h"
#include "support/store_fixture.h"

namespace razi::test {

// A fixture answer with a body.
inline FakeResponse Reply(std::string body, int status = 200, bool stall = false) {
  FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  response.stall = stall;
  return response;
}

class PanelTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    IniStore::WriteValue(kSettingsFile, "接口地址", "全部", web_.BaseUrl());
    IniStore::FlushPendingWrites();
    settings_ui::InitialiseFrame(model_);
  }

  // A click on a control, with the boxes holding `fields`.
  settings_ui::EventResult Click(const std::string& control,
                                 std::vector<std::pair<std::string, std::string>> fields = {}) {
    return settings_ui::HandleEvent(model_, {control, "click", -1, std::move(fields)});
  }
  settings_ui::EventResult Select(const std::string& control, int index) {
    return settings_ui::HandleEvent(model_, {control, "select", index, {}});
  }
  // The message boxes shown, each as "title|text", and all of them dismissed.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> shown;
    for (const auto& box : model_.Messages()) shown.push_back(box.title + "|" + box.text);
    while (!model_.Messages().empty()) model_.DismissMessage();
    return shown;
  }
  std::string Setting(const std::string& section, const std::string& key) {
    return IniStore::ReadValue(kSettingsFile, section, key, "<none>");
  }
  // The settings file as on disk, without the service addresses this fixture put first.
  std::string SettingsOnDisk() {
    std::string bytes = Disk(std::string(kSettingsFile));
    const std::string services = "[接口地址]\r\n全部=" + web_.BaseUrl() + "\r\n";
    if (bytes.rfind(services, 0) == 0) bytes.erase(0, services.size());
    return bytes;
  }

  FakeWebService web_;
  settings_ui::PanelModel model_;
};

}  // namespace razi::test
