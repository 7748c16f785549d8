// The stb image coders, compiled once for the whole plugin: decoding limited to BMP (JPEG, PNG
// and GIF go through the platform's libraries, picture_decoders.h), encoding to PNG, JPEG and
// BMP. Built without the project's warnings (third-party code).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_THREAD_LOCALS  // no thread-local storage in the DLL: nothing to tear down at exit
#define STBI_MAX_DIMENSIONS 32768
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
