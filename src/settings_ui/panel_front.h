// The panel's HTTP front: checks every request (token, Host, Origin, method) and serves the page
// files, the model's state and pictures, and the users' actions.
//
//   GET  /?token=T      the first visit: sets the token as an HttpOnly cookie, sends to "/"
//   GET  /, /panel.css, /panel.js, /logo.svg        the page
//   GET  /api/state     the model as JSON (UTF-8)
//   GET  /api/picture?name=N                         a control's picture
//   POST /api/event     one action, JSON {"control", "action", "index", "fields"}
//
// Refused: a request without the token (403), with a Host other than 127.0.0.1 or localhost at
// the panel's port (403, so a DNS-rebinding page reaches nothing), with a foreign Origin (403),
// a POST without an Origin or without a JSON body (403 / 415), and any other method on a route
// (405). Only POST /api/event changes anything.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/local_http_server.h"
#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kTokenCookie = "razi_panel";

class PanelFront {
 public:
  PanelFront(std::shared_ptr<PanelModel> model, std::string token, std::function<void()> on_close);
  // The port the server listens on; until it is set every request is refused.
  void SetPort(int port) { port_ = port; }
  platform::HttpResponse Handle(const platform::HttpRequest& request);

  // The model as the page reads it (UTF-8 JSON).
  static std::string StateJson(PanelModel& model);

 private:
  bool HostAllowed(const platform::HttpRequest& request) const;
  bool OriginAllowed(const platform::HttpRequest& request) const;
  bool TokenMatches(std::string_view candidate) const;
  platform::HttpResponse HandleEvent(const platform::HttpRequest& request);

  std::shared_ptr<PanelModel> model_;
  std::string token_;
  std::function<void()> on_close_;
  std::atomic<int> port_{0};
};

}  // namespace razi::settings_ui
