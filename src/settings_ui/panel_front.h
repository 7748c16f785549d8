// The panel's HTTP front: checks every request (session, Host, Origin, method) and serves the
// page files, the model's state and pictures, and the users' actions.
//
//   GET  /?token=T      the opening's address: a one-time token, good for a minute. The first
//                       request that presents it trades it for a new session secret, which
//                       comes in the page (meta "razi-session"); every later use is refused.
//   GET  /, /panel.css, /panel.js, /logo.svg, /favicon.ico     the page's files (no data)
//   GET  /api/state     the model as JSON (UTF-8)
//   GET  /api/picture?name=N                         a control's picture
//   POST /api/event     one action, JSON {"control", "action", "index", "fields"}
//
// The page keeps the session secret in its own tab's storage (which no other port's page can
// read) and sends it in the header X-Razi-Session with every /api request; no cookie is set, so
// no other server on 127.0.0.1 ever receives it. A new opening's token, once traded, ends the
// session before it.
//
// Refused: an /api request without the session (403), a used, foreign or expired token (403),
// a Host other than 127.0.0.1 or localhost at the panel's port (403, so a DNS-rebinding page
// reaches nothing), a foreign Origin (403), a POST without an Origin or without a JSON body
// (403 / 415), and any other method on a route (405). Only POST /api/event changes anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/local_http_server.h"
#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kSessionHeader = "X-Razi-Session";
inline constexpr std::int64_t kTokenLifeMs = 60000;

class PanelFront {
 public:
  // `clock` (empty: the steady clock) times the tokens.
  PanelFront(std::shared_ptr<PanelModel> model, std::function<void()> on_close,
             platform::MillisecondClock clock = {});
  // The port the server listens on; until it is set every request is refused.
  void SetPort(int port) { port_ = port; }
  // A new opening: a fresh one-time token for its address, in place of one not used yet.
  std::string NewToken();
  platform::HttpResponse Handle(const platform::HttpRequest& request);

  // The model as the page reads it (UTF-8 JSON).
  static std::string StateJson(PanelModel& model);
  // 32 random bytes from the system's random source, as 64 hexadecimal digits.
  static std::string NewSecret();

 private:
  bool HostAllowed(const platform::HttpRequest& request) const;
  bool OriginAllowed(const platform::HttpRequest& request) const;
  // Trades a fresh token for a new session; the session secret, or "" when refused.
  std::string Redeem(std::string_view token);
  bool SessionMatches(std::string_view candidate);
  platform::HttpResponse HandleEvent(const platform::HttpRequest& request);

  std::shared_ptr<PanelModel> model_;
  std::function<void()> on_close_;
  platform::MillisecondClock clock_;
  std::atomic<int> port_{0};
  std::mutex mutex_;
  std::string token_;  // "" once traded
  std::int64_t token_made_ = 0;
  std::string session_;
};

}  // namespace razi::settings_ui
