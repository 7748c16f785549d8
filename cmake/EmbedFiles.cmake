# Turns every file of a folder into a byte array of a generated C++ source, for pictures the
# plugin carries inside its binary.
#   cmake -DINPUT_DIR=folder -DOUTPUT=file.cpp -P EmbedFiles.cmake
# The source defines razi::content::ShippedPictures() (content/shipped_pictures.h); the names are
# the files' names as written in the source (UTF-8, compiled to GBK with the project's flags).
file(GLOB files LIST_DIRECTORIES false "${INPUT_DIR}/*")
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kPicture${index}[] = {\n${bytes}};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(kPicture${index}), sizeof kPicture${index}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Generated from ${INPUT_DIR} by cmake/EmbedFiles.cmake; do not edit.\n")
string(APPEND text "#include \"content/shipped_pictures.h\"\n\nnamespace razi::content {\nnamespace {\n\n")
string(APPEND text "${arrays}\n")
string(APPEND text "const ShippedPicture kPictures[] = {\n${entries}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const ShippedPicture> ShippedPictures() { return kPictures; }\n\n}  // namespace razi::content\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
