#include "sim_host.h"

#include <algorithm>
#include <cstdlib>

namespace razi::sim {

namespace {

// Every host alive, the newest last; requests go to the newest. When a short-lived host ends
// (a test's own), the one made before it answers again (the plugin's long-lived one).
std::vector<SimHost*>& LiveHosts() {
  static std::vector<SimHost*> hosts;
  return hosts;
}

#if defined(_WIN32) && defined(__i386__)
// A real host's entry on Windows removes its argument from the stack.
extern "C" __attribute__((stdcall)) const char* HostEntry(const char* request) {
#else
extern "C" const char* HostEntry(const char* request) {
#endif
  const std::vector<SimHost*>& hosts = LiveHosts();
  return hosts.empty() ? nullptr : hosts.back()->Answer(request);
}

constexpr int kSendCodes[] = {2,  3,  25, 26, 27, 28, 33, 34, 35, 36, 38, 39, 41, 42,
                              43, 44, 47, 52, 53, 54, 55, 56, 57, 58, 60, 65, 66};

}  // namespace

std::vector<std::string> SplitRequest(const std::string& text) {
  std::vector<std::string> fields;
  const std::string sep = kSeparator;
  std::size_t start = 0;
  for (;;) {
    std::size_t hit = text.find(sep, start);
    if (hit == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, hit - start));
    start = hit + sep.size();
  }
  return fields;
}

SimHost::SimHost() { LiveHosts().push_back(this); }

SimHost::~SimHost() {
  std::vector<SimHost*>& hosts = LiveHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

bool SimHost::Load(const std::string& library_path, std::string* error) {
  return library_.Load(library_path, error);
}

std::uintptr_t SimHost::EntryAddress() const {
  return reinterpret_cast<std::uintptr_t>(&HostEntry);
}

std::string SimHost::NextContext() {
  // The host that hands out the context answers the requests made with it, also when a test
  // program holds several long-lived hosts.
  std::vector<SimHost*>& hosts = LiveHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
  hosts.push_back(this);
  if (context_override_) return *context_override_;
  ++next_id_;
  return "{\"api\":" + std::to_string(EntryAddress()) + ",\"plugin_id\":\"razi\",\"msg_id\":\"m" +
         std::to_string(next_id_) + "\",\"event_id\":\"e" + std::to_string(next_id_) + "\"}";
}

void SimHost::SetSendAnswer(const std::string& answer) {
  for (int code : kSendCodes) answers_[code] = answer;
}

const char* SimHost::Answer(const char* request) {
  Request recorded;
  recorded.text = request == nullptr ? std::string() : std::string(request);
  recorded.fields = SplitRequest(recorded.text);
  recorded.code = std::atoi(recorded.fields.front().c_str());
  if (auto it = queued_.find(recorded.code); it != queued_.end() && !it->second.empty()) {
    last_answer_ = std::move(it->second.front());
    it->second.pop_front();
  } else if (auto standing = answers_.find(recorded.code); standing != answers_.end()) {
    last_answer_ = standing->second;
  } else {
    last_answer_.clear();
  }
  requests_.push_back(std::move(recorded));
  if (observer_ != nullptr) observer_(requests_.back(), observer_data_);
  return last_answer_.c_str();
}

std::vector<Request> SimHost::TakeRequests() {
  std::vector<Request> taken;
  taken.swap(requests_);
  return taken;
}

std::string SimHost::Initialize(bool null_argument) {
  const char* info = library_.Exports().initialize(null_argument ? nullptr : "");
  return info == nullptr ? std::string() : std::string(info);
}

void SimHost::Enable() { library_.Exports().enable(""); }
void SimHost::Disable() { library_.Exports().disable(""); }
void SimHost::Unload() { library_.Exports().unload(""); }
void SimHost::OpenSettings() { library_.Exports().settings(""); }

int SimHost::GroupMessage(const std::string& group, const std::string& sender,
                          const std::string& text) {
  std::string context = NextContext();
  return library_.Exports().group_message(context.c_str(), group.c_str(), sender.c_str(),
                                          text.c_str(), "");
}

int SimHost::PrivateMessage(const std::string& sender, const std::string& text) {
  std::string context = NextContext();
  return library_.Exports().private_message(context.c_str(), sender.c_str(), text.c_str(), "");
}

int SimHost::NormalEvent(const std::string& type, const std::string& target) {
  std::string context = NextContext();
  return library_.Exports().normal_event(context.c_str(), target.c_str(), "", "", type.c_str(), "");
}

int SimHost::ChannelMessage() {
  return library_.Exports().channel_message(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
int SimHost::ChannelDirect() {
  return library_.Exports().channel_direct(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
int SimHost::ChannelEvent(const std::string& type) {
  return library_.Exports().channel_event(nullptr, nullptr, nullptr, nullptr, nullptr, type.c_str(),
                                          nullptr);
}

}  // namespace razi::sim
