#include "settings_ui/panel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pipeline/reply.h"
#include "platform/local_http_server.h"
#include "settings_ui/frame.h"
#include "settings_ui/home_page.h"
#include "settings_ui/panel_front.h"
#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

namespace {

struct Loader {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

struct Session {
  std::shared_ptr<PanelModel> model;
  std::unique_ptr<PanelFront> front;
  std::unique_ptr<platform::LocalHttpServer> server;
  std::string base;     // "http://127.0.0.1:port/"
  std::string address;  // the last opening's, with its one-time token
  std::vector<Loader> loaders;
};

// Everything the panel keeps between calls. Loaders of closed windows wait here until they are
// joined; at the library's end the ones still running are let go.
struct PanelState {
  std::mutex mutex;
  std::unique_ptr<Session> session;
  std::vector<Loader> finishing;
  std::vector<std::thread> closers;  // stop the server after "×", off its own threads

  ~PanelState() {
    for (std::thread& closer : closers)
      if (closer.joinable()) closer.join();
    if (session && session->server) session->server->Stop();
    for (Loader& loader : finishing) {
      if (!loader.thread.joinable()) continue;
      if (loader.done->load()) {
        loader.thread.join();
      } else {
        loader.thread.detach();
      }
    }
  }
};

PanelState& State() {
  static PanelState state;
  return state;
}

Loader StartLoader(std::shared_ptr<PanelModel> model, std::function<void(PanelModel&)> run) {
  Loader loader;
  loader.thread = std::thread([model = std::move(model), run = std::move(run), done = loader.done] {
    try {
      run(*model);
    } catch (...) {
    }
    done->store(true);
  });
  return loader;
}

// A long action of a page, on a thread kept with the loaders of the window it belongs to; when
// that window is closed already the action is dropped.
void StartLongAction(const PanelModel* key, PanelModel::Task task) {
  PanelState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.session || state.session->model.get() != key) return;
  std::vector<Loader> running;
  for (Loader& loader : state.session->loaders) {
    if (loader.done->load() && loader.thread.joinable()) {
      loader.thread.join();
    } else {
      running.push_back(std::move(loader));
    }
  }
  running.push_back(
      StartLoader(state.session->model, [task = std::move(task)](PanelModel&) { task(); }));
  state.session->loaders = std::move(running);
}

// The port the panel listens on: RAZI_PANEL_PORT when it holds one (for a host in a virtual
// machine or container whose port is forwarded), otherwise any free port.
int WantedPort() {
  const char* text = std::getenv("RAZI_PANEL_PORT");
  if (text == nullptr) return 0;
  const int port = std::atoi(text);
  return port > 0 && port < 65536 ? port : 0;
}

void Present(const std::string& address) {
  const char* mode = std::getenv("RAZI_PANEL_BROWSER");
  const std::string setting = mode == nullptr ? "" : mode;
  if (setting == "print") {
    std::fprintf(stderr, "settings panel: %s\n", address.c_str());
    std::fflush(stderr);
  } else if (setting != "off") {
    platform::OpenInBrowser(address);
  }
}

// Joins the loaders that have ended. Under the lock.
void ReapFinished(PanelState& state) {
  std::vector<Loader> running;
  for (Loader& loader : state.finishing) {
    if (loader.done->load()) {
      if (loader.thread.joinable()) loader.thread.join();
    } else {
      running.push_back(std::move(loader));
    }
  }
  state.finishing = std::move(running);
}

// Stops a session taken out of the state, outside the lock: the server waits for its running
// requests, and one of them may be "×" asking for the lock.
void FinishSession(std::unique_ptr<Session> session) {
  if (!session) return;
  session->model->Close();
  session->server->Stop();
  PanelState& state = State();
  std::lock_guard lock(state.mutex);
  for (Loader& loader : session->loaders) state.finishing.push_back(std::move(loader));
  ReapFinished(state);
}

// "×" pressed: the answer is on its way from a server thread, so the server is stopped from
// another thread, and only if the same window is still open.
void CloseFromPage(const PanelModel* model) {
  PanelState& state = State();
  std::lock_guard lock(state.mutex);
  state.closers.emplace_back([model] {
    PanelState& s = State();
    std::unique_ptr<Session> taken;
    {
      std::lock_guard inner(s.mutex);
      if (s.session && s.session->model.get() == model) taken = std::move(s.session);
    }
    FinishSession(std::move(taken));
  });
}

// Waits for the closers started by "×". Never from a server thread.
void JoinClosers() {
  PanelState& state = State();
  std::vector<std::thread> closers;
  {
    std::lock_guard lock(state.mutex);
    closers = std::move(state.closers);
  }
  for (std::thread& closer : closers)
    if (closer.joinable()) closer.join();
}

}  // namespace

void OpenSettingsPanel() {
  JoinClosers();
  PanelState& state = State();
  std::string address;
  {
    std::lock_guard lock(state.mutex);
    ReapFinished(state);
    if (state.session) {
      // Brought forward: the window opens again with a token of its own, which ends the session
      // before it once used.
      state.session->address = state.session->base + "?token=" + state.session->front->NewToken();
      address = state.session->address;
    } else {
      auto session = std::make_unique<Session>();
      session->model = std::make_shared<PanelModel>();
      InitialiseFrame(*session->model);
      const PanelModel* key = session->model.get();
      session->model->SetTaskRunner(
          [key](PanelModel::Task task) { StartLongAction(key, std::move(task)); });
      session->front =
          std::make_unique<PanelFront>(session->model, [key] { CloseFromPage(key); });
      session->server = platform::CreateLocalHttpServer();
      PanelFront* front = session->front.get();
      const int port = session->server->Start(
          [front](const platform::HttpRequest& request) { return front->Handle(request); },
          WantedPort());
      if (port == 0) {
        WriteLog("设置面板启动失败>无法在127.0.0.1上监听");
        return;
      }
      front->SetPort(port);
      session->base = "http://127.0.0.1:" + std::to_string(port) + "/";
      session->address = session->base + "?token=" + front->NewToken();
      address = session->address;
      // The window's start-up order: the home-page loader first, then the advertisements.
      session->loaders.push_back(StartLoader(session->model, &RunHomeLoader));
      session->loaders.push_back(StartLoader(session->model, &RunAdvertisementLoader));
      state.session = std::move(session);
      WriteLog("设置面板>" + state.session->base);
    }
  }
  Present(address);
}

void CloseSettingsPanel() {
  JoinClosers();
  PanelState& state = State();
  std::unique_ptr<Session> taken;
  {
    std::lock_guard lock(state.mutex);
    taken = std::move(state.session);
  }
  FinishSession(std::move(taken));
}

void ShutdownSettingsPanel() {
  CloseSettingsPanel();
  // A "×" answered while the window was being closed may have started a closer after the one
  // wait above; with the server stopped no more can start, and none may outlive the library.
  JoinClosers();
  PanelState& state = State();
  std::vector<Loader> loaders;
  {
    std::lock_guard lock(state.mutex);
    loaders = std::move(state.finishing);
  }
  for (Loader& loader : loaders)
    if (loader.thread.joinable()) loader.thread.join();
}

std::string SettingsPanelAddress() {
  PanelState& state = State();
  std::lock_guard lock(state.mutex);
  return state.session ? state.session->address : std::string();
}

}  // namespace razi::settings_ui
