// Downloading a picture to a file of the data folder before it is sent. A small helper of the
// check-in reply until the shared media helpers take it over.
#pragma once

#include <string>
#include <string_view>

namespace razi {

// Downloads `url` with PlainGet and writes the bytes to `path` (a full path), replacing the file,
// creating its folder when missing. False, with the file left alone, when nothing was downloaded
// or the file could not be written.
bool DownloadPictureFile(std::string_view url, const std::string& path);

}  // namespace razi
