// The substitute host: loads the plugin through its exports, hands it an EventContext whose
// "api" is the address of its own request entry, records every request and answers each with a
// scripted text (empty by default).
//
// Each host has a request entry of its own (EntryAddress()), so several hosts may live side by
// side: a request reaches the host whose context the plugin was handed, never another one.
//
// Texts crossing this interface are GBK, as the plugin speaks; callers convert at their edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin_library.h"

namespace razi::sim {

inline constexpr const char* kSeparator = "%@#bee#@%";

struct Request {
  std::string text;                 // the whole request
  std::vector<std::string> fields;  // split at the separator; the code first
  int code = -1;
};

// The request split at the separator; a trailing separator gives a final empty field.
std::vector<std::string> SplitRequest(const std::string& text);

class SimHost {
 public:
  SimHost();
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  bool Load(const std::string& library_path, std::string* error);
  // The plugin's exports, for calls the event helpers below do not cover.
  const PluginLibrary& Library() const { return library_; }

  // ---- Events, through the plugin's exports ----
  std::string Initialize(bool null_argument = false);
  void Enable();
  void Disable();
  void Unload();
  void OpenSettings();
  int GroupMessage(const std::string& group, const std::string& sender, const std::string& text);
  int PrivateMessage(const std::string& sender, const std::string& text);
  int NormalEvent(const std::string& type, const std::string& target);
  int ChannelMessage();
  int ChannelDirect();
  int ChannelEvent(const std::string& type);

  // ---- The EventContext handed to the plugin ----
  // Every message and event gets the next msg_id / event_id.
  std::string NextContext();
  // Replaces the context of later events (for example one without "api"); nullopt restores it.
  void OverrideContext(std::optional<std::string> context) {
    context_override_ = std::move(context);
  }
  std::uintptr_t EntryAddress() const;

  // ---- Answers ----
  // Answer to every later request with this code (codes not set answer empty).
  void SetAnswer(int code, std::string answer) { answers_[code] = std::move(answer); }
  // Answer to the send requests (text, picture, voice, video, cards; group and private).
  void SetSendAnswer(const std::string& answer);
  // Forgets every scripted answer: all requests answer empty again.
  void ResetAnswers() {
    answers_.clear();
    queued_.clear();
  }
  // One-shot answers, used before the standing ones.
  void QueueAnswer(int code, std::string answer) { queued_[code].push_back(std::move(answer)); }

  // ---- Recorded requests ----
  const std::vector<Request>& Requests() const { return requests_; }
  std::vector<Request> TakeRequests();
  // Called after every request is recorded (the console prints it at once).
  void SetObserver(void (*observer)(const Request&, void*), void* data) {
    observer_ = observer;
    observer_data_ = data;
  }

  // The request entry the plugin calls (public for the entry trampoline).
  const char* Answer(const char* request);

 private:
  std::size_t slot_;  // which request entry is this host's
  PluginLibrary library_;
  std::vector<Request> requests_;
  std::map<int, std::string> answers_;
  std::map<int, std::deque<std::string>> queued_;
  std::string last_answer_;
  std::optional<std::string> context_override_;
  std::uint64_t next_id_ = 0;
  void (*observer_)(const Request&, void*) = nullptr;
  void* observer_data_ = nullptr;
};

}  // namespace razi::sim
