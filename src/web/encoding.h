// Encoders and character-set conversions of web texts. Texts inside the plugin are GBK; web
// requests and answers are mostly UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace razi::web {

// ECMAScript encodeURI (mode 0, the default) or encodeURIComponent (mode 1) of the GBK text,
// taken as Unicode: non-ASCII characters become percent-encoded UTF-8; encodeURI keeps the URI
// reserved characters (so "&" and "#" stay literal).
std::string ScriptUrlEncode(std::string_view text, int mode = 0);

// Byte-wise form encoding: the text as UTF-8 (to_utf8) or GBK bytes; zero bytes are skipped, a
// space becomes "+", with keep_safe the characters ' ( ) * - . _ digits and ASCII letters are
// kept, every other byte becomes "%XX" (upper-case hexadecimal).
std::string PercentEncode(std::string_view text, bool to_utf8, bool keep_safe);

// UTF-8 bytes -> GBK text. Characters GBK cannot hold become "?"; a leading byte-order mark is
// dropped. Empty input gives empty text.
std::string Utf8ToGbk(std::string_view utf8);
// GBK text -> UTF-8 bytes.
std::string GbkToUtf8(std::string_view gbk);

// Re-encodes bytes from one named character set into another ("UTF-8" and "GBK" when the names
// are empty), then skips the first `start` bytes of the result. As with the platform's stream
// object, a UTF-8 result begins with the byte-order mark EF BB BF (skip it with start = 3).
// Unknown character sets give empty bytes.
std::string StreamRecode(std::string_view bytes, std::string_view from_charset = "UTF-8",
                         std::string_view to_charset = "GBK", std::size_t start = 0);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);

}  // namespace razi::web
