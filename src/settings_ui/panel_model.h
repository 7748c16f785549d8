// The settings window as data: every control by its name with its text, states, list rows and
// picture; the shown main and inner pages; the glow; the message boxes waiting to be read; and
// addresses the page should open. The event handlers and the two loaders change it, the browser
// front renders it. All members are thread-safe: the loaders write from their own threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace razi::settings_ui {

struct Control {
  std::string text;  // GBK; edit boxes hold line breaks as CR LF
  bool enabled = true;
  bool visible = true;
  bool selected = false;
  std::string color;                           // "#rrggbb" text colour, empty for the default
  std::vector<std::vector<std::string>> rows;  // list rows, one text per column
  std::vector<std::string> items;              // drop-down items
  int index = -1;                              // selected row or item, -1 for none
  std::string picture;                         // picture bytes, empty for none
  std::uint64_t picture_version = 0;
};

// How much of a picture Controls() keeps.
inline constexpr std::size_t kPictureHeadBytes = 16;

// The layer shown while a long action runs; its text says what is being done.
inline constexpr const char* kBusyControl = "处理中";

class PanelModel;

struct MessageBox {
  std::string title;
  std::string text;
  // A box asking to confirm ("确定" and "取消"): run when "确定" is pressed. Empty for a plain box.
  std::function<void(PanelModel&)> on_confirm;
};

struct Glow {
  bool shown = false;
  int red = 0, green = 0, blue = 0;
  int width = 0;
};

class PanelModel {
 public:
  PanelModel();

  // ---- Controls (a missing control reads as a default one) ----
  Control Get(std::string_view name) const;
  std::string Text(std::string_view name) const;
  void SetText(std::string_view name, std::string text);
  void SetSelected(std::string_view name, bool selected);
  void SetVisible(std::string_view name, bool visible);
  void SetEnabled(std::string_view name, bool enabled);
  void SetColor(std::string_view name, std::string color);
  void SetRows(std::string_view name, std::vector<std::vector<std::string>> rows);
  void SetItems(std::string_view name, std::vector<std::string> items);
  void SetIndex(std::string_view name, int index);
  void SetPicture(std::string_view name, std::string bytes);
  // Every control, each picture cut to its first kPictureHeadBytes (enough to tell its type);
  // Get gives a picture whole.
  std::map<std::string, Control, std::less<>> Controls() const;
  // A write-only box (a password): its text is kept for the handlers (Text) but every rendered
  // copy of the control (Get, Controls) shows it empty, so it never goes back to the page.
  void MarkWriteOnly(std::string_view name);

  // ---- Values kept for the handlers and never rendered (the advertisement links) ----
  std::string Stored(std::string_view key) const;
  void SetStored(std::string_view key, std::string value);

  // ---- Pages ----
  int MainPage() const;
  void SetMainPage(int page);
  // The inner page shown in a main page's group (its row button's text), "" for none.
  std::string InnerPage(int main_page) const;
  void SetInnerPage(int main_page, std::string page);

  // ---- Glow, message boxes, addresses to open ----
  void SetGlow(int red, int green, int blue, int width);
  Glow GetGlow() const;
  void ShowMessage(std::string title, std::string text);
  // The boxes not yet dismissed, oldest first; the first one is the one shown.
  std::vector<MessageBox> Messages() const;
  void DismissMessage();
  // A box with "确定" and "取消"; "确定" runs `action`, "取消" only closes the box.
  void AskToConfirm(std::string title, std::string text, std::function<void(PanelModel&)> action);
  // Closes the shown box and gives its confirm action (empty for a plain box or none).
  std::function<void(PanelModel&)> TakeConfirmedAction();
  void OpenAddress(std::string url);
  std::vector<std::string> TakeAddresses();

  // ---- Long actions (a mail test, a lookup): one at a time, off the request thread ----
  using Task = std::function<void()>;
  // The panel hands every long action to this runner (a thread it keeps until the action ends).
  void SetTaskRunner(std::function<void(Task)> runner);
  // Shows the busy control "处理中" with `busy_text` and runs `task` through the runner (at once
  // on this thread without one); the busy control goes when the task ends. False, doing nothing,
  // while another long action runs.
  bool StartTask(std::string busy_text, Task task);
  // True while a long action runs; the window takes no other action then, as a modal box.
  bool Busy() const;

  // ---- Life ----
  // Set when the window is closed; loaders look at it and stop writing.
  void Close();
  bool Closed() const { return closed_.load(); }
  // Grows with every change, so the page knows when to render again.
  std::uint64_t Version() const;

 private:
  Control& At(std::string_view name);  // under the lock
  void Changed() { ++version_; }       // under the lock

  mutable std::mutex mutex_;
  std::map<std::string, Control, std::less<>> controls_;  // pictures empty: kept apart
  std::map<std::string, std::string, std::less<>> pictures_;  // control -> picture bytes
  std::map<std::string, std::string, std::less<>> write_only_;  // box -> its text
  std::map<std::string, std::string, std::less<>> stored_;
  int main_page_ = 1;
  std::map<int, std::string> inner_pages_;
  Glow glow_;
  std::vector<MessageBox> messages_;
  std::vector<std::string> addresses_;
  std::atomic<bool> closed_{false};
  std::uint64_t version_ = 1;
  std::uint64_t next_picture_ = 1;
  std::function<void(Task)> task_runner_;
  bool busy_ = false;
};

}  // namespace razi::settings_ui
