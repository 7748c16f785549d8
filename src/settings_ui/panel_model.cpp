/*
 * Keeps the panel's window state behind one mutex: each public member takes mutex_, and the
 * private At and Changed run only inside that lock. Setters create a missing control through At
 * and raise version_ through Changed, which is how the page knows to render again. Values the page
 * never renders (stored values, write-only text, taken addresses) change without raising it.
 * Pictures live apart from controls and are joined back in, whole by Get and cut to a head by
 * Controls. StartTask runs one long action at a time and shows the busy control until that action
 * ends.
 */
#include "settings_ui/panel_model.h"

#include <utility>

namespace razi::settings_ui {

PanelModel::PanelModel() = default;

// A missing name is inserted as a default control, so every setter also creates the control it
// names.
Control& PanelModel::At(std::string_view name) {
  auto it = controls_.find(name);
  if (it == controls_.end()) it = controls_.emplace(std::string(name), Control{}).first;
  return it->second;
}

Control PanelModel::Get(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = controls_.find(name);
  if (it == controls_.end()) return Control{};
  Control control = it->second;
  // A copy of the control with its whole picture, which controls_ never holds itself.
  if (auto picture = pictures_.find(name); picture != pictures_.end())
    control.picture = picture->second;
  return control;
}

std::string PanelModel::Text(std::string_view name) const {
  std::lock_guard lock(mutex_);
  // Write-only text takes precedence; that entry holds the real text, while the control's own text
  // stays empty.
  if (auto secret = write_only_.find(name); secret != write_only_.end()) return secret->second;
  auto it = controls_.find(name);
  return it == controls_.end() ? std::string() : it->second.text;
}

void PanelModel::SetText(std::string_view name, std::string text) {
  std::lock_guard lock(mutex_);
  // A write-only box's text never reaches the page, so changing it leaves the version as it is.
  if (auto secret = write_only_.find(name); secret != write_only_.end()) {
    secret->second = std::move(text);
    return;
  }
  At(name).text = std::move(text);
  Changed();
}

void PanelModel::MarkWriteOnly(std::string_view name) {
  std::lock_guard lock(mutex_);
  Control& control = At(name);
  // On the first call the current text moves into write_only_; a later call keeps the entry
  // already there. The clear afterwards leaves the moved-from text definitely empty.
  write_only_.try_emplace(std::string(name), std::move(control.text));
  control.text.clear();
  Changed();
}

void PanelModel::SetSelected(std::string_view name, bool selected) {
  std::lock_guard lock(mutex_);
  At(name).selected = selected;
  Changed();
}

void PanelModel::SetEnabled(std::string_view name, bool enabled) {
  std::lock_guard lock(mutex_);
  At(name).enabled = enabled;
  Changed();
}

void PanelModel::SetVisible(std::string_view name, bool visible) {
  std::lock_guard lock(mutex_);
  At(name).visible = visible;
  Changed();
}

void PanelModel::SetColor(std::string_view name, std::string color) {
  std::lock_guard lock(mutex_);
  At(name).color = std::move(color);
  Changed();
}

void PanelModel::SetRows(std::string_view name, std::vector<std::vector<std::string>> rows) {
  std::lock_guard lock(mutex_);
  Control& control = At(name);
  control.rows = std::move(rows);
  // The old selection may point past the new rows, so it resets to none.
  control.index = -1;
  Changed();
}

void PanelModel::SetItems(std::string_view name, std::vector<std::string> items) {
  std::lock_guard lock(mutex_);
  At(name).items = std::move(items);
  Changed();
}

void PanelModel::SetIndex(std::string_view name, int index) {
  std::lock_guard lock(mutex_);
  At(name).index = index;
  Changed();
}

void PanelModel::SetPicture(std::string_view name, std::string bytes) {
  std::lock_guard lock(mutex_);
  // Each call takes a fresh version, even for the same or empty bytes, so the page's picture
  // number always changes.
  At(name).picture_version = next_picture_++;
  pictures_[std::string(name)] = std::move(bytes);
  Changed();
}

std::map<std::string, Control, std::less<>> PanelModel::Controls() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, Control, std::less<>> copies = controls_;
  // A picture may be megabytes (a bottle's); the page's state needs only its type.
  for (const auto& [name, bytes] : pictures_)
    copies[name].picture = bytes.substr(0, kPictureHeadBytes);
  return copies;
}

std::string PanelModel::Stored(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = stored_.find(key);
  return it == stored_.end() ? std::string() : it->second;
}

void PanelModel::SetStored(std::string_view key, std::string value) {
  std::lock_guard lock(mutex_);
  // Stored values are never rendered, so there is no Changed here.
  stored_.insert_or_assign(std::string(key), std::move(value));
}

int PanelModel::MainPage() const {
  std::lock_guard lock(mutex_);
  return main_page_;
}

void PanelModel::SetMainPage(int page) {
  std::lock_guard lock(mutex_);
  main_page_ = page;
  Changed();
}

std::string PanelModel::InnerPage(int main_page) const {
  std::lock_guard lock(mutex_);
  auto it = inner_pages_.find(main_page);
  return it == inner_pages_.end() ? std::string() : it->second;
}

void PanelModel::SetInnerPage(int main_page, std::string page) {
  std::lock_guard lock(mutex_);
  inner_pages_[main_page] = std::move(page);
  Changed();
}

void PanelModel::SetGlow(int red, int green, int blue, int width) {
  std::lock_guard lock(mutex_);
  glow_ = Glow{true, red, green, blue, width};
  Changed();
}

Glow PanelModel::GetGlow() const {
  std::lock_guard lock(mutex_);
  return glow_;
}

void PanelModel::ShowMessage(std::string title, std::string text) {
  std::lock_guard lock(mutex_);
  messages_.push_back(MessageBox{std::move(title), std::move(text), {}});
  Changed();
}

void PanelModel::AskToConfirm(std::string title, std::string text,
                              std::function<void(PanelModel&)> action) {
  std::lock_guard lock(mutex_);
  messages_.push_back(MessageBox{std::move(title), std::move(text), std::move(action)});
  Changed();
}

std::function<void(PanelModel&)> PanelModel::TakeConfirmedAction() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return {};
  // A plain box gives an empty action, but it is removed all the same.
  std::function<void(PanelModel&)> action = std::move(messages_.front().on_confirm);
  messages_.erase(messages_.begin());
  Changed();
  return action;
}

std::vector<MessageBox> PanelModel::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void PanelModel::DismissMessage() {
  std::lock_guard lock(mutex_);
  // Raises the version even when no box was waiting.
  if (!messages_.empty()) messages_.erase(messages_.begin());
  Changed();
}

void PanelModel::OpenAddress(std::string url) {
  std::lock_guard lock(mutex_);
  addresses_.push_back(std::move(url));
  Changed();
}

std::vector<std::string> PanelModel::TakeAddresses() {
  std::lock_guard lock(mutex_);
  // Leaves the list empty without raising the version, because taking addresses changes nothing
  // shown.
  return std::exchange(addresses_, {});
}

void PanelModel::SetTaskRunner(std::function<void(Task)> runner) {
  std::lock_guard lock(mutex_);
  task_runner_ = std::move(runner);
}

bool PanelModel::StartTask(std::string busy_text, Task task) {
  // The runner is copied under the lock but called after it is released. Done's destructor and the
  // task's own setters take mutex_, which is not recursive, so calling the runner while holding it
  // would deadlock when the task runs at once on this thread.
  std::function<void(Task)> runner;
  {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    Control& layer = At(kBusyControl);
    layer.text = std::move(busy_text);
    layer.visible = true;
    Changed();
    runner = task_runner_;
  }
  // The busy layer goes however the task ends.
  struct Done {
    PanelModel* model;
    // Runs when the wrapped task returns or throws, clearing busy_ and hiding the layer so a later
    // StartTask can succeed. The wrapped task holds this pointer, so the model must outlive any
    // task given to the runner.
    ~Done() {
      std::lock_guard lock(model->mutex_);
      model->busy_ = false;
      Control& layer = model->At(kBusyControl);
      layer.text.clear();
      layer.visible = false;
      model->Changed();
    }
  };
  Task wrapped = [this, task = std::move(task)] {
    Done done{this};
    task();
  };
  if (runner) {
    runner(std::move(wrapped));
  } else {
    wrapped();
  }
  return true;
}

bool PanelModel::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void PanelModel::Close() {
  // closed_ is atomic, so Closed() reads it without the lock; the version is still raised under
  // the lock so the page sees the closing.
  closed_ = true;
  std::lock_guard lock(mutex_);
  Changed();
}

std::uint64_t PanelModel::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

}  // namespace razi::settings_ui
