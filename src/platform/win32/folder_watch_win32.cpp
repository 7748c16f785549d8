#include "platform/folder_watch.h"

namespace razi::platform {

// See folder_watch.h: the files are looked at one by one on Windows.
struct FolderWatch::State {};

FolderWatch::FolderWatch() : state_(std::make_unique<State>()) {}
FolderWatch::~FolderWatch() = default;

bool FolderWatch::Add(const std::string&) { return false; }

bool FolderWatch::Poll(std::vector<std::string>&) { return false; }

}  // namespace razi::platform
