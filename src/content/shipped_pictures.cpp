/*
 * Copies the pictures carried in the binary into the picture-material folder, skips files that
 * already exist, and returns how many files it wrote.
 */
#include "content/shipped_pictures.h"

#include "content/composed_avatars.h"
#include "host/plugin.h"
#include "platform/platform.h"

namespace razi::content {

int WriteMissingShippedPictures() {
  // With no data folder nothing is written and 0 is returned.
  if (DataDir().empty()) return 0;
  const std::string folder = MaterialFolder();
  // The last character, the trailing separator, is dropped for the directory test and creation.
  const std::string bare = folder.substr(0, folder.size() - 1);
  if (!platform::DirectoryExists(bare)) CreateFolderTree(bare);
  int written = 0;
  for (const ShippedPicture& picture : ShippedPictures()) {
    const std::string path = folder + std::string(picture.name);
    if (platform::StatFile(path).exists) continue;
    // A failed write is not counted.
    if (platform::WriteFileAtomic(path, picture.bytes)) ++written;
  }
  return written;
}

}  // namespace razi::content
