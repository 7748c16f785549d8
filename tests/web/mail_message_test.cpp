// The pieces of a mail that go on the wire: envelope addresses, the encoded subject, the date,
// dot-stuffing and hiding the authorisation code in error texts.
#include "web/mail_message.h"

#include <gtest/gtest.h>

#include "web/encoding.h"

namespace razi::web {
namespace {

// Surrounding spaces are trimmed and CR or LF are removed anywhere, even mid-address. Anything
// with brackets, spaces, commas, quotes or non-ASCII, or without exactly one '@' between non-empty
// parts, gives "".
TEST(CleanMailAddress, KeepsPlainAddressesAndRefusesEverythingElse) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"123456@qq.com", "123456@qq.com"},
      {" bot.name+tag@mail.example.org ", "bot.name+tag@mail.example.org"},
      {"123456@qq.com\r\n", "123456@qq.com"},
      {"12\r34\n56@qq.com", "123456@qq.com"},
      // Anything that would change the command or the header it stands in.
      {"1@qq.com>\r\nRCPT TO:<evil@example.com", ""},
      {"1@qq.com> SIZE=1", ""},
      {"<1@qq.com>", ""},
      {"a b@qq.com", ""},
      {"a,b@qq.com", ""},
      {"\"a\"@qq.com", ""},
      {"", ""},
      {"qq.com", ""},
      {"@qq.com", ""},
      {"1@", ""},
      {"1@2@qq.com", ""},
      {"名字@qq.com", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanMailAddress(c.input), c.expected) << c.input;
}

// Accepts names, IPv4 and bracketed IPv6 after trimming. A port, path, user part, line break,
// leading hyphen or unclosed bracket gives "".
TEST(CleanMailHost, AcceptsHostNamesAndAddressesOnly) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"smtp.163.com", "smtp.163.com"},
      {" 127.0.0.1 ", "127.0.0.1"},
      {"[::1]", "[::1]"},
      {"smtp.163.com:25", ""},
      {"smtp.163.com/path", ""},
      {"user@smtp.163.com", ""},
      {"smtp.163.com\r\nEHLO x", ""},
      {"-bad.example", ""},
      {"[::1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanMailHost(c.input), c.expected) << c.input;
}

// Collects 6 bits per alphabet character and emits a byte whenever 8 are pending. '=' and other
// characters are skipped, so padding needs no handling. For "YQ==", Y=24 then Q=16 gives bits 1552
// with count 12, then count 4, and 1552 >> 4 & 0xFF = 97, which is 'a'.
std::string DecodeBase64(std::string_view text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    std::size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// "smtp." or "mail." is removed in any case, and only once. Nothing is removed when the rest would
// have no dot or would start with an empty label.
TEST(MailDomainOfHost, DropsOneLeadingSmtpOrMailLabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"smtp.163.com", "163.com"},
      {"SMTP.QQ.com", "QQ.com"},
      {"mail.example.org.cn", "example.org.cn"},
      {"smtp.mail.example.com", "mail.example.com"},  // one label only
      {"smtp.exmail.qq.com", "exmail.qq.com"},
      {"smtpx.163.com", "smtpx.163.com"},
      {"163.com", "163.com"},
      {"smtp.com", "smtp.com"},  // nothing with a dot would be left
      {"smtp..com", "smtp..com"},
      {"127.0.0.1", "127.0.0.1"},
      {"localhost", "localhost"},
  };
  for (const auto& [host, domain] : cases) EXPECT_EQ(MailDomainOfHost(host), domain) << host;
}

// The line break inside the subject is removed, so the decoded words equal the subject followed
// directly by "Bcc: …". Plain ASCII stays unencoded, while text containing "=?" is encoded.
TEST(EncodeMailSubject, EncodedWordsStayShortAndNeverSplitACharacter) {
  // 40 three-byte characters: 120 bytes of UTF-8, more than two encoded words hold.
  std::string subject;
  for (int i = 0; i < 40; ++i) subject += "\xE6\xBC\x82";  // 漂
  const std::string encoded = EncodeMailSubject(subject + "\r\nBcc: x@example.com");
  std::string decoded;
  int words = 0;
  for (std::size_t pos = 0; pos <= encoded.size();) {
    std::size_t end = std::min(encoded.find("\r\n ", pos), encoded.size());
    const std::string word = encoded.substr(pos, end - pos);
    EXPECT_LE(word.size(), 75u) << word;
    ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
    ASSERT_EQ(word.substr(word.size() - 2), "?=");
    // Drops the 10-character "=?UTF-8?B?" opening and the 2-character "?=" close.
    const std::string piece = DecodeBase64(word.substr(10, word.size() - 12));
    ASSERT_FALSE(piece.empty());
    auto first = static_cast<unsigned char>(piece.front());
    // A first byte from 0x80 to 0xBF would be a UTF-8 continuation byte, meaning a character was
    // split between words.
    EXPECT_FALSE(first >= 0x80 && first < 0xC0) << "word " << words << " starts mid-character";
    decoded += piece;
    ++words;
    // Skips the CRLF-space fold. After the last word, end equals size and pos passes it, ending
    // the loop.
    pos = end + 3;
  }
  EXPECT_EQ(decoded, subject + "Bcc: x@example.com");
  EXPECT_GE(words, 3);
  EXPECT_EQ(EncodeMailSubject("Plain subject"), "Plain subject");
  EXPECT_EQ(EncodeMailSubject("=?x?"), "=?UTF-8?B?PT94Pw==?=");
}

// Seconds since the Unix epoch are shown in UTC with "+0000" and a day of month without a leading
// zero.
TEST(MailDateText, IsTheRfc5322FormInUtc) {
  EXPECT_EQ(MailDateText(1797121571), "Sun, 13 Dec 2026 00:26:11 +0000");
  EXPECT_EQ(MailDateText(1709251199), "Thu, 29 Feb 2024 23:59:59 +0000");
  EXPECT_EQ(MailDateText(0), "Thu, 1 Jan 1970 00:00:00 +0000");
}

// Headers come in a fixed order. Lone LF and CR in the body become CRLF before the body is
// Base64-encoded.
TEST(BuildMailMessage, HeadersThenABase64BodyInCrLfLines) {
  MailParts parts{"bot@163.com", "1@qq.com", "Hi", "one\ntwo\rthree\r\nfour", "D", "<id@163.com>"};
  const std::string m = BuildMailMessage(parts);
  EXPECT_EQ(m.substr(0, m.find("\r\n\r\n") + 4),
            "From: <bot@163.com>\r\nTo: <1@qq.com>\r\nSubject: Hi\r\nDate: D\r\n"
            "Message-ID: <id@163.com>\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n");
  EXPECT_EQ(m.substr(m.find("\r\n\r\n") + 4), Base64Encode("one\r\ntwo\r\nthree\r\nfour") + "\r\n");

  parts.body = std::string(100, 'x');
  const std::string long_body = BuildMailMessage(parts);
  const std::string encoded = long_body.substr(long_body.find("\r\n\r\n") + 4);
  // 100 bytes make 136 Base64 characters, wrapped after the first 76.
  EXPECT_EQ(encoded.find("\r\n"), 76u);
}

// Every line starting with '.' gets one more dot. The data ends with CRLF "." CRLF, and a CRLF is
// added only when the text does not already end in one.
TEST(DotStuffForData, DoublesLeadingDotsAndEndsTheData) {
  EXPECT_EQ(DotStuffForData(".a\r\nb\r\n..c"), "..a\r\nb\r\n...c\r\n.\r\n");
  EXPECT_EQ(DotStuffForData("a\r\n.\r\n"), "a\r\n..\r\n.\r\n");
  EXPECT_EQ(DotStuffForData(""), "\r\n.\r\n");
}

// The code is hidden as plain text, as its Base64, and as the Base64 of the NUL user NUL code form
// sent in the login. An empty code leaves the text unchanged.
TEST(HideSecret, RemovesTheCodeInEveryFormTheLoginSends) {
  const std::string plain = Base64Encode(std::string("\0bot\0s3cret", 11));
  EXPECT_EQ(HideSecret("535 bad s3cret " + Base64Encode("s3cret") + " " + plain, "bot", "s3cret"),
            "535 bad *** *** ***");
  EXPECT_EQ(HideSecret("nothing here", "bot", ""), "nothing here");
}

}  // namespace
}  // namespace razi::web
