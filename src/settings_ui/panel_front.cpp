/*
 * Answers each HTTP request to the settings panel. Handle first checks Host and Origin against the
 * port given to SetPort. Paths outside /api get the embedded page files, and every /api path needs
 * the session secret before it gives state, a picture or an event to the event handlers. A session
 * starts only from the one-time token made by NewToken: Redeem spends that token and makes the
 * session secret, which is written into index.html. The token, its creation time and the session
 * are shared under mutex_, and the port is atomic so it can be read without the lock.
 */
#include "settings_ui/panel_front.h"

#include <nlohmann/json.hpp>

#include <random>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "settings_ui/panel_events.h"
#include "settings_ui/panel_files.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

using platform::HttpRequest;
using platform::HttpResponse;

HttpResponse Plain(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(text);
  return response;
}

// Headers on every answer: nothing cached, no framing, only the panel's own files run.
void Harden(HttpResponse& response) {
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  response.headers.emplace_back(
      "Content-Security-Policy",
      "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'; "
      "connect-src 'self'; frame-ancestors 'none'; form-action 'none'; base-uri 'none'");
}

// The value of one "name=value" pair of a query or cookie text, or nullopt.
std::optional<std::string> Pair(std::string_view text, char separator, std::string_view name) {
  // Walks the text one separator-delimited part at a time and drops leading spaces, so
  // cookie-style "a=1; b=2" parts match too; the first part whose name matches exactly wins.
  // Example: "x=1&token=ab" with name "token" gives "ab", while a bare "token" part with no "=" is
  // skipped. The value is returned raw, not percent-decoded.
  while (!text.empty()) {
    auto end = text.find(separator);
    std::string_view part = text.substr(0, end);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    auto equals = part.find('=');
    if (equals != std::string_view::npos && part.substr(0, equals) == name)
      return std::string(part.substr(equals + 1));
    // No separator left means this was the last part.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  // A '%' is decoded only when two hex digits follow it; otherwise it passes through as it is. '+'
  // becomes a space, as in form encoding. Example: "a%2Fb+c" gives "a/b c", and "%zz" stays "%zz".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      const int high = hex(text[i + 1]), low = hex(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

// The picture's type from its first bytes; empty when it is no picture a browser should show.
std::string PictureType(std::string_view bytes) {
  // Only these leading signatures are accepted, so any other bytes, an empty picture included,
  // give "" and are never served. WebP needs more than 12 bytes so that the tag at offset 8 can be
  // read.
  if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
  if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
  if (bytes.size() > 12 && bytes.rfind("RIFF", 0) == 0 && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  if (bytes.rfind("BM", 0) == 0) return "image/bmp";
  return {};
}

// Edit boxes hold line breaks as CR LF; browsers send LF alone.
std::string WindowsLineBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Example: "a\nb\r\nc" becomes "a\r\nb\r\nc"; an LF that already follows a CR gets no second
    // CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

}  // namespace

PanelFront::PanelFront(std::shared_ptr<PanelModel> model, std::function<void()> on_close,
                       platform::MillisecondClock clock)
    : model_(std::move(model)), on_close_(std::move(on_close)), clock_(std::move(clock)) {
  // Replacing an empty clock means clock_() in NewToken and Redeem never calls an empty function.
  if (!clock_) clock_ = &platform::SteadyMilliseconds;
}

std::string PanelFront::NewSecret() {
  std::random_device source;
  static const char* const kHex = "0123456789abcdef";
  std::string secret;
  // Eight 32-bit draws, each written as four bytes from the low byte up, with the high nibble of
  // each byte first. Example: the word 0x0000ABCD adds "cdab0000".
  for (int i = 0; i < 8; ++i) {
    std::uint32_t word = source();
    for (int j = 0; j < 4; ++j) {
      secret += kHex[(word >> 4) & 0xF];
      secret += kHex[word & 0xF];
      word >>= 8;
    }
  }
  return secret;
}

std::string PanelFront::NewToken() {
  std::lock_guard lock(mutex_);
  // Replaces any token not yet spent, so only the newest opening's address can start a session.
  // The current session lasts until this token is redeemed.
  token_ = NewSecret();
  token_made_ = clock_();
  return token_;
}

bool PanelFront::HostAllowed(const HttpRequest& request) const {
  const std::string port = std::to_string(port_.load());
  const std::string host = request.Header("Host");
  return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

bool PanelFront::OriginAllowed(const HttpRequest& request) const {
  // A request with no Origin passes unless it is a POST, so plain GET navigation works but any
  // POST must name an allowed origin.
  if (!request.HasHeader("Origin")) return request.method != "POST";
  const std::string port = std::to_string(port_.load());
  const std::string origin = request.Header("Origin");
  return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

namespace {

// Compares in a time that does not depend on where the texts differ.
bool SameSecret(std::string_view secret, std::string_view candidate) {
  // An empty secret never matches, so a spent token, or a session not yet made, refuses every
  // candidate, even an empty one.
  if (secret.empty() || candidate.size() != secret.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(candidate[i] ^ secret[i]);
  return difference == 0;
}

}  // namespace

std::string PanelFront::Redeem(std::string_view token) {
  std::lock_guard lock(mutex_);
  if (!SameSecret(token_, token)) return {};
  token_.clear();  // presented once, the token is spent, even when it came too late
  // Example: a token made at 1000 ms is accepted at 61000 (60000 elapsed) and refused at 61001.
  if (clock_() - token_made_ > kTokenLifeMs) return {};
  // The new session replaces the old one, so the header sent by the earlier page stops matching.
  session_ = NewSecret();
  return session_;
}

bool PanelFront::SessionMatches(std::string_view candidate) {
  std::lock_guard lock(mutex_);
  return SameSecret(session_, candidate);
}

HttpResponse PanelFront::Handle(const HttpRequest& request) {
  HttpResponse response = [&]() -> HttpResponse {
    // Port 0 means SetPort has not run yet.
    if (port_.load() == 0 || !HostAllowed(request)) return Plain(403, "forbidden host");
    if (!OriginAllowed(request)) return Plain(403, "forbidden origin");

    if (request.path.rfind("/api/", 0) != 0) {
      // The page's files hold no data; the opening's address also starts a session.
      if (request.method != "GET") return Plain(405, "method not allowed");
      const auto token = Pair(request.query, '&', "token");
      // Only "/" redeems a token; a token on any other file's path is ignored.
      if (request.path == "/" && token) {
        const std::string session = Redeem(*token);
        if (session.empty())
          return Plain(403, Utf8("此地址已用过或已过期，请在插件里重新打开设置。"));
        const EmbeddedFile* file = FindPanelFile("/index.html");
        std::string page(file->bytes);
        const std::string slot = R"(<meta name="razi-session" content="">)";
        const auto at = page.find(slot);
        // Without the slot, the page is served with no session in it.
        if (at != std::string::npos)
          page.replace(at, slot.size(), R"(<meta name="razi-session" content=")" + session + "\">");
        HttpResponse answer = Plain(200, std::move(page));
        answer.content_type = file->content_type;
        return answer;
      }
      // "/" maps to index.html and "/favicon.ico" maps to the logo; any other path is looked up as
      // it is.
      const std::string path = request.path == "/"              ? "/index.html"
                               : request.path == "/favicon.ico" ? "/logo.svg"
                                                                : request.path;
      const EmbeddedFile* file = FindPanelFile(path);
      if (file == nullptr) return Plain(404, "not found");
      HttpResponse page = Plain(200, std::string(file->bytes));
      page.content_type = file->content_type;
      return page;
    }

    // The session is checked before method and route, so a request without it gets 403 whatever it
    // asks for.
    if (!SessionMatches(request.Header(kSessionHeader))) return Plain(403, "forbidden");
    if (request.path == "/api/event") {
      if (request.method != "POST") return Plain(405, "method not allowed");
      return HandleEvent(request);
    }
    if (request.method != "GET") return Plain(405, "method not allowed");
    if (request.path == "/api/state") {
      HttpResponse state = Plain(200, StateJson(*model_));
      state.content_type = "application/json; charset=utf-8";
      return state;
    }
    if (request.path == "/api/picture") {
      const auto name = Pair(request.query, '&', "name");
      if (!name) return Plain(404, "not found");
      // The name arrives percent-encoded in UTF-8, but the model's names are GBK. An unknown name
      // reads as a default control with no picture and therefore ends in 404.
      const Control control = model_->Get(platform::Utf8ToGbk(PercentDecode(*name)));
      const std::string type = PictureType(control.picture);
      if (type.empty()) return Plain(404, "not found");
      // Get gives the whole picture, unlike the short heads that StateJson sees through Controls.
      HttpResponse picture = Plain(200, control.picture);
      picture.content_type = type;
      return picture;
    }
    return Plain(404, "not found");
  }();
  // Applied after the lambda, so error answers get the same headers as successful ones.
  Harden(response);
  return response;
}

HttpResponse PanelFront::HandleEvent(const HttpRequest& request) {
  // A prefix match, so "application/json; charset=utf-8" is accepted.
  if (request.Header("Content-Type").rfind("application/json", 0) != 0)
    return Plain(415, "JSON expected");
  PanelEvent event;
  // Any parse or type error, such as a missing "control" or a non-string field value, ends in 400.
  // A missing "action" defaults to "click" and a missing "index" to -1.
  try {
    const auto json = nlohmann::json::parse(request.body);
    event.control = platform::Utf8ToGbk(json.at("control").get<std::string>());
    event.action = json.value("action", std::string("click"));
    event.index = json.value("index", -1);
    if (json.contains("fields")) {
      for (const auto& [name, value] : json.at("fields").items()) {
        // Field names and values are converted to GBK, and the values also get CR LF line breaks
        // to match what edit boxes hold.
        event.fields.emplace_back(platform::Utf8ToGbk(name),
                                  WindowsLineBreaks(platform::Utf8ToGbk(value.get<std::string>())));
      }
    }
  } catch (const std::exception&) {
    return Plain(400, "bad event");
  }
  // Checked after parsing, so a malformed body gets 400 even on a closed panel.
  if (model_->Closed()) return Plain(410, "closed");
  const EventResult result = settings_ui::HandleEvent(*model_, event);
  // What the page saved goes to the store's journal now, as a message's changes do.
  IniStore::Commit();
  // The commit above runs for every result, kUnknown included.
  if (result == EventResult::kUnknown) return Plain(404, "no such control");
  if (result == EventResult::kClose) {
    // The model is marked closed before the callback runs, so anything the callback reads already
    // sees Closed().
    model_->Close();
    if (on_close_) on_close_();
  }
  // The answer carries the state after the event, in the same form as /api/state.
  HttpResponse state = Plain(200, StateJson(*model_));
  state.content_type = "application/json; charset=utf-8";
  return state;
}

std::string PanelFront::StateJson(PanelModel& model) {
  nlohmann::ordered_json state;
  state["version"] = model.Version();
  state["closed"] = model.Closed();
  state["main"] = model.MainPage();
  nlohmann::ordered_json inner = nlohmann::ordered_json::object();
  // Inner pages 2 through 6 always appear, as "" when none is set.
  for (int page = 2; page <= 6; ++page) inner[std::to_string(page)] = Utf8(model.InnerPage(page));
  state["inner"] = inner;
  const Glow glow = model.GetGlow();
  // The glow is null until SetGlow has run.
  if (glow.shown) {
    state["glow"] = {{"r", glow.red}, {"g", glow.green}, {"b", glow.blue}, {"width", glow.width}};
  } else {
    state["glow"] = nullptr;
  }
  const auto messages = model.Messages();
  if (messages.empty()) {
    state["box"] = nullptr;
  } else {
    // Only the oldest waiting box is sent, because it is the one shown.
    state["box"] = {{"title", Utf8(messages.front().title)}, {"text", Utf8(messages.front().text)},
                    {"confirm", static_cast<bool>(messages.front().on_confirm)}};
  }
  nlohmann::ordered_json open = nlohmann::ordered_json::array();
  // TakeAddresses empties the model's list, so each address goes out in exactly one state answer,
  // whichever request asks first.
  for (const std::string& url : model.TakeAddresses()) open.push_back(Utf8(url));
  state["open"] = open;
  nlohmann::ordered_json controls = nlohmann::ordered_json::object();
  for (const auto& [name, control] : model.Controls()) {
    nlohmann::ordered_json c;
    c["text"] = Utf8(control.text);
    c["enabled"] = control.enabled;
    c["visible"] = control.visible;
    c["selected"] = control.selected;
    if (!control.color.empty()) c["color"] = control.color;
    if (!control.rows.empty()) {
      nlohmann::ordered_json rows = nlohmann::ordered_json::array();
      for (const auto& row : control.rows) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const auto& cell : row) cells.push_back(Utf8(cell));
        rows.push_back(cells);
      }
      c["rows"] = rows;
    }
    if (!control.items.empty()) {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const auto& item : control.items) items.push_back(Utf8(item));
      c["items"] = items;
    }
    c["index"] = control.index;
    // The picture's version, or 0 when the bytes are no accepted picture type; the version changes
    // with every SetPicture.
    c["picture"] = PictureType(control.picture).empty() ? 0 : control.picture_version;
    controls[Utf8(name)] = c;
  }
  state["controls"] = controls;
  // With the replace handler, bytes that are not valid UTF-8 are replaced instead of making dump
  // throw.
  return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace razi::settings_ui
