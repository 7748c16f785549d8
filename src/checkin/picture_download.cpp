/*
 * Fetches a picture over HTTP and writes it whole to a full path, creating the parent folders
 * first.
 */
#include "checkin/picture_download.h"

#include "host/plugin.h"
#include "platform/platform.h"
#include "web/http_client.h"

namespace razi {

bool DownloadPictureFile(std::string_view url, const std::string& path) {
  const std::string bytes = web::PlainGet(url);
  if (bytes.empty()) return false;
  const std::size_t folder_end = path.find_last_of(platform::kPathSeparator);
  // A bare file name has no folder part, so no folder is created for it.
  if (folder_end != std::string::npos) CreateFolderTree(path.substr(0, folder_end));
  return platform::WriteFileAtomic(path, bytes);
}

}  // namespace razi
