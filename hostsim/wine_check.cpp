// Checks the Windows plugin as a host would see it: loads razi.dll by its GBK export names,
// initialises it, delivers group messages and checks the requests it made and the files it
// wrote. Given the address of the local fake web service (argument 2 or RAZI_FAKE_SERVICE), it
// also checks the WinHTTP transport against that service, and the binding and day rollover
// through the exports with the service answering. Exit code 0 when every check passed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition_check.h"
#include "platform/platform.h"
#include "sim_host.h"
#include "web/http_transport.h"

namespace {

// Shared by Check and main: main prints checks minus failures as the passed count and exits with 1
// when failures is not zero.
int failures = 0;
int checks = 0;

// Records one check result and never stops the run, so every later check still runs and prints its
// line.
void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  ++checks;
  if (!ok) ++failures;
}

// Writes the file in GBK, the encoding the plugin reads its INI files in. Binary mode keeps the
// "\r\n" written as given, and trunc replaces any earlier content.
void WriteGbkFile(const std::filesystem::path& path, const std::string& utf8) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << razi::platform::Utf8ToGbk(utf8);
}

// Port 1 on the loopback address, where nothing listens: services pointed here fail without
// reaching the network, and CheckTransport expects a request to it to fail as HttpFailure::kSend.
const char* const kClosedService = "http://127.0.0.1:1";

// Lies under the folder that PrepareRunFolder puts in RAZI_RUN_DIR. Every file check reads the
// plugin's files from here.
std::filesystem::path DataFolder() {
  return std::filesystem::current_path() / "wine-run" / "plugin_data" / "razi";
}

// Every web service at one address; the network clock asks on every message. The store writes
// its files back at every commit (no delay), since the checks read the files right after each
// export. Member u9 (2000000002) is the owner.
void PointServicesAt(const std::string& base) {
  // Replaces the whole settings file. Any section an earlier step wrote, such as the keys from
  // CheckWebContent, is gone afterwards.
  WriteGbkFile(DataFolder() / L"机器设置.ini",
               "[接口地址]\r\n全部=" + base +
                   "\r\n[网络时间]\r\n缓存秒数=0\r\n[存储设置]\r\n写回延迟毫秒=0\r\n"
                   "[主人QQ]\r\nQQ=2000000002\r\n");
}

// A run folder of its own: every web service at a closed local port (no check reaches the
// internet), one bound member, yesterday's date and one file of the day.
void PrepareRunFolder() {
  namespace fs = std::filesystem;
  const fs::path run = fs::current_path() / "wine-run";
  std::error_code ignored;
  // The error code keeps a first run, with no folder to remove, from throwing. Removing first
  // means no file from an earlier run can satisfy a check.
  fs::remove_all(run, ignored);
  fs::create_directories(DataFolder());
  PointServicesAt(kClosedService);
  // u1 is bound and u9 is the owner. u2 is left unbound on purpose for the gate check in main, and
  // u5 and u6 for the binding checks.
  WriteGbkFile(DataFolder() / L"用户绑定QQ.ini", "[绑定的QQ]\r\nu1=123456\r\nu9=2000000002\r\n");
  // The members of these checks had their one-time usage tip already (it would wait 10 s).
  WriteGbkFile(DataFolder() / L"用户使用提示.ini",
               "[提示]\r\n123456=假\r\n2000000002=假\r\n654321=假\r\n765432=假\r\n");
  // The stored day is 20 and the month 11. CheckWebFeatures expects 20 to stay while the time
  // service is unreachable and to become 21 once the service answers.
  WriteGbkFile(DataFolder() / L"全局时间.ini", "[基础调控]\r\n时间=20\r\n月时间=11\r\n");
  // The one file of the day. Its deletion is how CheckWebFeatures sees that the day rolled over.
  WriteGbkFile(DataFolder() / L"游戏限制次数.ini", "[扔瓶子]\r\n123456=2\r\n");
  // Set before main loads razi.dll, since main calls this before host.Load.
  _putenv_s("RAZI_RUN_DIR", run.string().c_str());
}

// A value of a GBK INI file the plugin wrote, as UTF-8; nullopt when the file, section or key
// is missing.
std::optional<std::string> IniValue(const wchar_t* file, std::string_view section,
                                    std::string_view key) {
  // Reads the whole file in 4096-byte blocks. The loop condition also takes the last, shorter
  // block, which the failed read still leaves in gcount().
  std::ifstream in(DataFolder() / file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
  // Converted once, so the section, key and returned value are all compared and returned as UTF-8.
  std::string text = razi::platform::GbkToUtf8(bytes);
  std::string header = "[";
  header += section;
  header += ']';
  bool inside = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // Drops the CR of a CRLF line ending, so the values come back without it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    if (!line.empty() && line.front() == '[') {
      // Any header line ends the current section, and only an exact match of "[section]" starts
      // one.
      inside = line == header;
    } else if (inside && line.substr(0, key.size()) == key && line.size() > key.size() &&
               line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
  }
  return std::nullopt;
}

bool FileExists(const wchar_t* file) { return std::filesystem::exists(DataFolder() / file); }

// True when some request field holds the (UTF-8) text.
bool Replied(const razi::sim::SimHost& host, const std::string& utf8) {
  // Requests carry the plugin's GBK text, so the needle is converted rather than every field. This
  // is a substring test over every field of every request the host holds.
  const std::string gbk = razi::platform::Utf8ToGbk(utf8);
  for (const auto& request : host.Requests())
    for (const auto& field : request.fields)
      if (field.find(gbk) != std::string::npos) return true;
  return false;
}

// ---- The transport against the fake service ------------------------------------------------

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Counts overlapping matches, because the search resumes one byte after each match. For example,
// "aa" occurs twice in "aaa".
std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The owner's run status report: the machine figures come from the Win32 platform layer.
void CheckRunStatus(razi::sim::SimHost& host) {
  using razi::platform::GbkToUtf8;
  using razi::platform::Utf8ToGbk;
  // Drops the context override set in main, under which the plugin makes no requests, so this
  // message's reply is recorded.
  host.OverrideContext(std::nullopt);
  // Discards earlier requests, so only those made for this message are scanned.
  host.TakeRequests();
  host.GroupMessage("g1", "u9", Utf8ToGbk("运行状态"));
  std::string report;
  for (const auto& request : host.Requests())
    if (request.code == 34 && request.fields.size() > 3) report = GbkToUtf8(request.fields[3]);
  std::printf("  run status report:\n%s\n", report.c_str());
  // The number after `label`, up to `unit`; nullopt when the line is missing or not a number.
  auto figure = [&](const std::string& label, const std::string& unit) -> std::optional<long> {
    std::size_t at = report.find(label);
    if (at == std::string::npos) return std::nullopt;
    at += label.size();
    std::size_t end = report.find(unit, at);
    if (end == std::string::npos || end == at) return std::nullopt;
    try {
      std::size_t used = 0;
      long value = std::stol(report.substr(at, end - at), &used);
      if (used != end - at) return std::nullopt;
      return value;
    } catch (...) {
      return std::nullopt;
    }
  };
  // rfind(..., 0) == 0 is a prefix test: the report must start with the title block.
  Check(report.rfind(" >>>>>运行☆状态<<<<<\r\n\r\n", 0) == 0 && Contains(report, "运行时长："),
        "run status: the owner gets the report");
  auto cpu = figure("CPU用率：", "%");
  auto memory = figure("内存用率：", "%");
  auto disk = figure("磁盘剩余：", "G");
  // The processor load may be 0, but the memory load and the free disk space must be above 0 to
  // show that a real reading came back.
  Check(cpu && *cpu >= 0 && *cpu <= 100, "run status: processor load read (GetSystemTimes)");
  Check(memory && *memory > 0 && *memory <= 100,
        "run status: memory load read (GlobalMemoryStatusEx)");
  Check(disk && *disk > 0, "run status: free space of C: read (GetDiskFreeSpaceExW)");
  Check(Contains(report, "累计消息：") && Contains(report, "____________"),
        "run status: the counters follow");
}

// Returns an empty string when the file cannot be opened. A missing copy therefore compares equal
// only to an empty original.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// "备份数据": the data folder copied through the Win32 platform layer (folders listed, files
// copied, the finished folder renamed), nested folders and binary files byte for byte.
void CheckBackup(razi::sim::SimHost& host) {
  namespace fs = std::filesystem;
  using razi::platform::GbkToUtf8;
  using razi::platform::Utf8ToGbk;
  fs::create_directories(DataFolder() / L"漂流瓶内容图片");
  // The length is given because the bytes include a NUL, which would otherwise end the literal.
  // The CR LF and 0x1A bytes would be changed by any text-mode copy.
  const std::string picture("\xFF\xD8\xFF\xE0\0\r\n\x1A\xFF picture", 17);
  std::ofstream(DataFolder() / L"漂流瓶内容图片" / L"编号1000.jpg", std::ios::binary) << picture;
  host.OverrideContext(std::nullopt);
  host.TakeRequests();
  host.GroupMessage("g1", "u9", Utf8ToGbk("备份数据"));
  std::string reply;
  for (const auto& request : host.Requests())
    if (request.code == 34 && request.fields.size() > 3) reply = GbkToUtf8(request.fields[3]);
  std::printf("  backup reply:\n%s\n", reply.c_str());
  std::vector<fs::path> backups;
  std::error_code error;
  // With the error code, a missing backup folder leaves the list empty instead of throwing, and
  // the check below then fails.
  for (const auto& entry : fs::directory_iterator(DataFolder() / L"数据备份", error))
    if (entry.is_directory()) backups.push_back(entry.path());
  // The reply must start with the completion text and contain the folder's name, and exactly one
  // folder must exist. The "?" placeholder keeps backups[0] from being read when the list is
  // empty.
  Check(reply.rfind("数据备份完成！\r\n位置：数据备份\\", 0) == 0 && backups.size() == 1 &&
            reply.find(backups.empty() ? std::string("?") : backups[0].filename().string()) !=
                std::string::npos,
        "backup: the owner's backup goes to one dated folder, named in the reply");
  // With no backup folder there is nothing to compare, and the failure has already been counted.
  if (backups.empty()) return;
  bool same = true;
  std::size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(DataFolder(), error);
       it != fs::recursive_directory_iterator(); ++it) {
    // Skips the backup folder inside the data folder, so the copy is not walked and compared with
    // itself.
    if (it.depth() == 0 && it->path().filename() == L"数据备份") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const fs::path relative = fs::relative(it->path(), DataFolder());
    // The files that counted the backup message itself may have changed after the copy, and
    // the journal holds the changes made since.
    if (relative == L"机器设置.ini" || relative == L"当天数据删除.ini" ||
        relative.wstring().starts_with(L"写入日志.dat"))
      continue;
    ++files;
    // A file missing from the backup reads as empty, so it shows up as a difference unless the
    // original is empty too.
    if (FileBytes(it->path()) != FileBytes(backups[0] / relative)) {
      const std::u8string name = relative.u8string();
      std::printf("  differs: %s\n", std::string(name.begin(), name.end()).c_str());
      same = false;
    }
  }
  // More than three compared files shows the walk found real content. The picture is compared
  // separately, so a copy that skipped the nested folder still fails.
  Check(same && files > 3 &&
            FileBytes(backups[0] / L"漂流瓶内容图片" / L"编号1000.jpg") == picture,
        "backup: every file and folder copied byte for byte");
}

razi::web::HttpResult Perform(const razi::web::HttpExchange& ex) {
  // A new PlatformTransport for each exchange, so no connection or state carries over between
  // checks.
  return razi::web::PlatformTransport().Perform(ex);
}

// Every other field of the exchange keeps its default.
razi::web::HttpResult Get(const std::string& url) {
  razi::web::HttpExchange ex;
  ex.url = url;
  return Perform(ex);
}

void CheckTransport(const std::string& base) {
  using razi::web::HttpExchange;
  using razi::web::HttpFailure;

  {
    HttpExchange ex;
    ex.url = base + "/echo";
    // The fake service's /echo answers with the request it received as the body, which is what the
    // checks below read. X-Bad carries a line break that must keep the whole header out, and
    // X-Empty must still be sent with an empty value.
    ex.headers = {{"User-Agent", "razi-check/1"},
                  {"X-One", "1"},
                  {"X-Bad", "a\r\nX-Injected: 1"},
                  {"X-Empty", ""}};
    auto r = Perform(ex);
    Check(r.ok() && r.status == 200 && r.status_line == "HTTP/1.1 200 OK",
          "transport: GET answers with its status and status line");
    Check(r.body.rfind("GET /echo HTTP/1.1\r\n", 0) == 0, "transport: HTTP/1.1 request line");
    Check(Occurrences(r.body, "User-Agent:") == 1 && Contains(r.body, "User-Agent: razi-check/1"),
          "transport: the exchange's user agent is sent, once");
    Check(Contains(r.body, "X-One: 1\r\n") && Contains(r.body, "X-Empty: \r\n"),
          "transport: the exchange's headers are sent, an empty one too");
    Check(!Contains(r.body, "X-Bad") && !Contains(r.body, "X-Injected"),
          "transport: a header with a line break is not sent");
    Check(!Contains(r.body, "Accept") && !Contains(r.body, "Cookie") &&
              !Contains(r.body, "Authorization"),
          "transport: nothing of WinHTTP's own (no Accept, Cookie or Authorization)");
    // The headers must hold the fake service's fixed Date line. They must not start with the
    // status line, must end in a single CRLF and must not contain the blank line that ends the
    // header block.
    Check(Contains(r.headers, "Date: Tue, 21 Nov 2023 06:05:30 GMT\r\n") &&
              r.headers.rfind("HTTP/", 0) != 0 && r.headers.size() >= 2 &&
              r.headers.substr(r.headers.size() - 2) == "\r\n" && !Contains(r.headers, "\r\n\r\n"),
          "transport: response headers without the status line, each ended by CRLF");
  }
  {
    HttpExchange ex;
    ex.url = base + "/echo";
    auto r = Perform(ex);
    Check(r.ok() && !Contains(r.body, "User-Agent"), "transport: no user agent unless given");
  }
  {
    HttpExchange ex;
    // The percent-encoded query must reach the server unchanged, and the "#part" fragment must not
    // be sent.
    ex.url = base + "/echo?q=%E4%BD%A0#part";
    ex.http10 = true;
    auto r = Perform(ex);
    Check(r.ok() && r.body.rfind("GET /echo?q=%E4%BD%A0 HTTP/1.0\r\n", 0) == 0,
          "transport: HTTP/1.0 request line, address sent as given, fragment left out");
  }
  {
    HttpExchange ex;
    ex.method = "POST";
    ex.url = base + "/echo";
    ex.body = "a=1&b=2";
    ex.send_body = true;
    auto r = Perform(ex);
    // 7 is the length of "a=1&b=2", and the echoed request must end with exactly that body.
    Check(r.ok() && r.body.rfind("POST /echo HTTP/1.1\r\n", 0) == 0 &&
              Contains(r.body, "Content-Length: 7\r\n") &&
              r.body.substr(r.body.size() - 7) == "a=1&b=2",
          "transport: POST sends its body with its length");
  }
  {
    HttpExchange ex;
    ex.method = "HEAD";
    ex.url = base + "/";
    auto r = Perform(ex);
    Check(r.ok() && r.status == 200 && r.body.empty() && Contains(r.headers, "Date: "),
          "transport: HEAD gives the headers and no body");
  }
  {
    HttpExchange ex;
    ex.url = base + "/redirect?to=/echo";
    auto followed = Perform(ex);
    Check(followed.ok() && followed.status == 200 &&
              followed.body.rfind("GET /echo HTTP/1.1", 0) == 0 &&
              !Contains(followed.headers, "Location:"),
          "transport: a redirect is followed and the final headers kept");
    // The same exchange is sent again, and only redirect following differs.
    ex.follow_redirects = false;
    auto kept = Perform(ex);
    Check(kept.ok() && kept.status == 302 && Contains(kept.headers, "Location: /echo\r\n"),
          "transport: a redirect is not followed when asked not to");
  }
  {
    auto r = Get(base + "/missing");
    Check(r.ok() && r.status == 404 && r.status_line == "HTTP/1.1 404 Not Found" &&
              Contains(r.headers, "X-Fake: one\r\nX-Fake: two\r\n") && r.body == "none",
          "transport: an error status is an answer, with its headers and body");
  }
  {
    // Each limit is either exactly the served size or below it. A limit equal to the size must
    // give the whole body, and one byte less must fail. The chunked cases test the limit on a body
    // with no announced length.
    struct Case {
      const char* path;
      std::uint64_t limit;
      bool fits;
    };
    const Case cases[] = {
        {"/big?n=1000", 1000, true},
        {"/big?n=1000", 999, false},
        {"/big?n=100000&chunked", 100000, true},
        {"/big?n=100000&chunked", 50000, false},
    };
    bool all = true;
    for (const Case& c : cases) {
      HttpExchange ex;
      ex.url = base + c.path;
      ex.max_body_bytes = c.limit;
      auto r = Perform(ex);
      // A fitting case needs the body size to equal the limit, because each limit there equals the
      // n the path asks for.
      bool fine = c.fits ? r.ok() && r.body.size() == c.limit
                         : r.failure == HttpFailure::kTooLarge && r.body.empty();
      if (!fine)
        std::printf("  body limit case %s / %u failed\n", c.path, static_cast<unsigned>(c.limit));
      all = all && fine;
    }
    Check(all, "transport: bodies up to the limit are read whole, longer ones fail as too large");
  }
  {
    struct Case {
      const char* user;
      const char* password;
      int status;
    };
    // An empty user and a wrong password both end in 401. A 401 is still an answer, so r.ok()
    // holds.
    const Case cases[] = {{"u", "p", 200}, {"", "", 401}, {"u", "wrong", 401}};
    bool all = true;
    for (const Case& c : cases) {
      HttpExchange ex;
      ex.url = base + "/auth";
      ex.server_user = c.user;
      ex.server_password = c.password;
      auto r = Perform(ex);
      bool fine = r.ok() && r.status == c.status && (c.status != 200 || r.body == "welcome");
      if (!fine)
        std::printf("  credentials %s/%s: failure %d, status %d\n", c.user, c.password,
                    static_cast<int>(r.failure), r.status);
      all = all && fine;
    }
    Check(all, "transport: Basic server credentials answer the server's challenge");
    // After a redirect the credentials answer only the server they were given for: "localhost"
    // is another server name than "127.0.0.1".
    const std::string port = base.substr(base.rfind(':') + 1);
    HttpExchange same;
    same.url = base + "/redirect?to=/auth";
    same.server_user = "u";
    same.server_password = "p";
    // A copy with the same credentials, so the only difference between the two runs is where the
    // redirect leads.
    HttpExchange other = same;
    other.url = base + "/redirect?to=http://localhost:" + port + "/auth";
    auto stayed = Perform(same);
    auto left = Perform(other);
    Check(stayed.ok() && stayed.status == 200 && left.ok() && left.status == 401,
          "transport: server credentials never go to another server a redirect leads to");
  }
  {
    HttpExchange ex;
    ex.url = "http://proxied.invalid/echo";
    ex.proxy = base.substr(base.find("//") + 2);
    ex.proxy_user = "pu";
    ex.proxy_password = "pp";
    auto r = Perform(ex);
    if (!r.ok() || r.status != 200)
      std::printf("  proxy: failure %d, status %d\n", static_cast<int>(r.failure), r.status);
    // The absolute address in the request line may name the default port.
    Check(r.ok() && r.status == 200 && r.body.rfind("GET http://proxied.invalid", 0) == 0 &&
              Contains(r.body.substr(0, r.body.find('\n')), "/echo HTTP/1.1\r") &&
              Contains(r.body, "Proxy-Authorization: Basic cHU6cHA=\r\n") &&
              !Contains(r.body, "\nAuthorization:"),
          "transport: the named proxy gets the request and its Basic credentials");
  }
  {
    // Covers a scheme other than http or https, an address with no host, text with no scheme, and
    // a raw byte above 0x7F in the path.
    const char* const bad[] = {"ftp://127.0.0.1/x", "file:///c:/x", "http://", "no address",
                               "http://127.0.0.1/\xE4"};
    bool all = true;
    for (const char* url : bad) all = all && Get(url).failure == HttpFailure::kBadUrl;
    Check(all, "transport: anything but an http or https address fails as a bad address");
    // The closed port is reached past the URL check, so its failure is kSend, not kBadUrl.
    Check(Get(std::string(kClosedService) + "/").failure == HttpFailure::kSend,
          "transport: a closed port fails as a send failure");
  }
}

// ---- The plugin's web features against the fake service ------------------------------------

void CheckWebFeatures(razi::sim::SimHost& host, const std::string& base) {
  using razi::platform::Utf8ToGbk;
  host.OverrideContext(std::nullopt);
  // Unreachable: the day stays as stored and the day's files stay.
  host.GroupMessage("g1", "u1", Utf8ToGbk("你好"));
  Check(IniValue(L"全局时间.ini", "基础调控", "时间") == "20" && FileExists(L"游戏限制次数.ini"),
        "an unreachable time service leaves the stored day and the day's files alone");

  PointServicesAt(base);
  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("你好"));
  // The fake service's Date header, shifted by 8 hours, falls on day 21 of month 11, which differs
  // from the stored day 20. That difference triggers the rollover.
  Check(IniValue(L"全局时间.ini", "基础调控", "时间") == "21" &&
            IniValue(L"全局时间.ini", "基础调控", "月时间") == "11",
        "the service's Date header (+8 h) is the new day");
  Check(!FileExists(L"游戏限制次数.ini"), "the new day deletes the day's files");

  host.TakeRequests();
  // u5 is unbound in the prepared folder, so this also shows the binding command passes the gate
  // that stops u2 in main.
  int result = host.GroupMessage("g1", "u5", Utf8ToGbk("绑定654321"));
  Check(result == 0 && IniValue(L"用户绑定QQ.ini", "绑定的QQ", "u5") == "654321",
        "binding through the exports stores the number");
  Check(IniValue(L"用户QQ取昵称.ini", "QQ取昵称", "654321") == "风之子" &&
            IniValue(L"用户昵称取QQ.ini", "昵称取QQ", "风之子") == "654321",
        "the nickname comes from the member-information service");
  Check(IniValue(L"用户注册时间.ini", "注册时间", "654321") == "2023年11月21日14时5分30秒",
        "the registration time is the service's date in China time");
  Check(Replied(host, "用户昵称：风之子"), "the binding reply names the fetched nickname");

  // Only the addresses change. The nickname and day stored while the service answered must survive
  // the service becoming unreachable.
  PointServicesAt(kClosedService);
  host.GroupMessage("g1", "u6", Utf8ToGbk("绑定765432"));
  Check(IniValue(L"用户QQ取昵称.ini", "QQ取昵称", "765432") != "风之子" &&
            IniValue(L"全局时间.ini", "基础调控", "时间") == "21",
        "with the service gone again nothing of it is used and the stored day stays");
}

// A path from a UTF-8 text (file names here are Chinese).
std::filesystem::path Utf8Path(const std::string& utf8) {
  // Goes through u8string because a path built from std::string on Windows reads the bytes in the
  // narrow code page, not as UTF-8.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The composed avatars against the fake avatar service, checked on the pixels of the saved
// JPEG, with the plain templates in the picture-material folder and without any.
void CheckComposedAvatars(razi::sim::SimHost& host, const std::string& base) {
  using razi::platform::Utf8ToGbk;
  host.OverrideContext(std::nullopt);
  PointServicesAt(base);
  const std::filesystem::path material = DataFolder() / L"图片素材";
  // Checks only that the files exist. The folder is then used as the place the plain templates go.
  Check(std::filesystem::exists(material / L"咸鱼.jpg") &&
            std::filesystem::exists(material / L"打坐.gif"),
        "start-up wrote the shipped pictures into the picture-material folder");
  // The order matters: the first pass writes the templates and the second removes the same files,
  // so each composition case runs once with its template and once without.
  for (bool present : {true, false}) {
    for (const auto& [name, bytes] : razi::sim::PlainTemplates()) {
      std::error_code ignored;
      if (present) {
        std::ofstream(material / Utf8Path(name), std::ios::binary | std::ios::trunc) << bytes;
      } else {
        // The error code keeps an absent file from throwing.
        std::filesystem::remove(material / Utf8Path(name), ignored);
      }
    }
    for (const auto& c : razi::sim::CompositionCases(present)) {
      host.TakeRequests();
      host.GroupMessage("g1", "u1", Utf8ToGbk(c.command));
      std::string jpeg;
      // Appends the file of every code-34 request with a non-empty fifth field. The field holds a
      // GBK path, converted to UTF-8 before opening.
      for (const auto& r : host.Requests()) {
        if (r.code == 34 && r.fields.size() > 4 && !r.fields[4].empty()) {
          std::ifstream in(Utf8Path(razi::platform::GbkToUtf8(r.fields[4])), std::ios::binary);
          char buf[4096];
          while (in.read(buf, sizeof buf) || in.gcount() > 0)
            jpeg.append(buf, static_cast<std::size_t>(in.gcount()));
        }
      }
      // An empty result means the saved JPEG matched the case.
      const std::string problems = razi::sim::CheckComposition(c, jpeg);
      if (!problems.empty()) std::printf("  %s\n", problems.c_str());
      const std::string what =
          "composed " + c.command + (present ? " on its template" : " without a template");
      Check(problems.empty(), what.c_str());
    }
  }
}

std::string ReadAll(const std::filesystem::path& path) {
  std::string bytes;
  // _wfopen takes the wide path, so files with Chinese names open. When the file cannot be opened,
  // the result is an empty string.
  std::FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) return bytes;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// The content of the sent file a request names (its field holds a GBK path).
std::string SentFile(const std::string& gbk_path) {
  return ReadAll(Utf8Path(razi::platform::GbkToUtf8(gbk_path)));
}

// One command of each web content group through the plugin's requests on Windows: a plain
// lookup (PlainGet), a voice clip, a game-helper list and the chat answer (WebRequest), the
// drawing (WinHttpTextRequest submit, InetRequest poll, PlainGet download).
void CheckWebContent(razi::sim::SimHost& host, const std::string& base) {
  using razi::platform::Utf8ToGbk;
  host.OverrideContext(std::nullopt);
  // Replaces the whole settings file, so the write-back delay and owner sections are absent until
  // the next PointServicesAt call. CheckComposedAvatars makes that call before CheckBackup needs
  // the owner again.
  WriteGbkFile(DataFolder() / L"机器设置.ini",
               "[接口地址]\r\n全部=" + base +
                   "\r\n[网络时间]\r\n缓存秒数=0\r\n"
                   "[光遇]\r\n访问密钥=abcdefghij0123456789klmnop\r\n"
                   "[AI聊天]\r\nappid=0123456789abcdef0123456789abcdef\r\n"
                   "userid=fedcba9876543210fedcba9876543210\r\n"
                   "[AI绘画]\r\n示例描述=一只猫\r\nlid=1234567890123456789\r\n"
                   "Cookie=H_WISE_SIDS=1; B=2\r\n");

  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("舔狗日记"));
  Check(Replied(host, "舔狗日记：\r\n我等你，到了。\r\n晚安"), "content: a plain-text lookup");

  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("唱一首歌"));
  bool voiced = false;
  for (const auto& r : host.Requests())
    if (r.code == 36 && r.fields.size() > 3) voiced = SentFile(r.fields[3]) == "VOICE";
  Check(voiced, "content: a voice clip is downloaded to its working file and sent");

  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("光遇每日任务"));
  bool listed = false;
  for (const auto& r : host.Requests())
    if (r.code == 34 && r.fields.size() > 4 &&
        r.fields[3] == Utf8ToGbk(">光遇每日任务<\r\n1.冥想\r\n更新时间：2023-11-21"))
      listed = SentFile(r.fields[4]) == "SKYPIC";
  Check(listed, "content: the game-helper list with its picture and the service's date");

  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("*你好"));
  Check(Replied(host, "小酷\r\n在"), "content: the chat answer");

  host.TakeRequests();
  host.GroupMessage("g1", "u1", Utf8ToGbk("绘画猫"));
  bool drawn = false;
  // Both parts must hold in the same request: the fixed reply text in field 3, and a sent file
  // with the "DRAWN" bytes.
  for (const auto& r : host.Requests())
    if (r.code == 34 && r.fields.size() > 4 && !r.fields[4].empty())
      drawn = r.fields[3].find(Utf8ToGbk("客官你的绘画来咯！")) != std::string::npos &&
              SentFile(r.fields[4]) == "DRAWN";
  // The product's 5-second wait for the drawing service is real here: razi.dll has no test seam
  // (its length is checked in the unit suite).
  Check(drawn, "content: the drawing is submitted, polled after its wait, downloaded and sent");
}

}  // namespace

int main(int argc, char** argv) {
  // Every line out at once, so a crash shows after which check it came.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Both arguments are optional. Without a second one, the service address falls back to
  // RAZI_FAKE_SERVICE, and without either one the web checks are skipped.
  std::string dll = argc > 1 ? argv[1] : "razi.dll";
  std::string service = argc > 2 ? argv[2] : "";
  if (service.empty()) {
    if (const char* env = std::getenv("RAZI_FAKE_SERVICE")) service = env;
  }
  while (!service.empty() && service.back() == '/') service.pop_back();
  // Must come before host.Load, so the plugin starts on the prepared folder.
  PrepareRunFolder();
  razi::sim::SimHost host;
  std::string error;
  // When the DLL cannot be loaded, the run stops with exit code 1 before any check runs.
  if (!host.Load(dll, &error)) {
    std::printf("FAILED: %s\n", error.c_str());
    return 1;
  }
  using razi::platform::Utf8ToGbk;
  // The exact plugin record, in GBK as the plugin returns it. Both Initialize calls must return it
  // byte for byte.
  const std::string info = Utf8ToGbk(
      R"({"name":"razi","author":"vu","ver":"1.0.4","text":"这是一个漂流瓶以及综合娱乐插件！"})");
  Check(host.Initialize(true) == info, "init with a null argument returns the plugin record");
  Check(host.Initialize(false) == info, "init again returns the same record");
  host.Enable();

  int result = host.GroupMessage("g1", "u1", Utf8ToGbk("你好 /世界"));
  Check(result == 0, "a group message from a bound member runs the handlers");
  // u2 is not in the prepared binding file, so 1 shows the message was stopped rather than
  // handled.
  Check(host.GroupMessage("g1", "u2", "hi") == 1, "an unbound member is stopped at the gate");
  bool logged = false;
  // Looks for a code-1 request with exactly four fields: "razi" second, the timing text third and
  // an empty fourth.
  for (const auto& request : host.Requests()) {
    if (request.code == 1 && request.fields.size() == 4 && request.fields[1] == "razi" &&
        request.fields[2].rfind(Utf8ToGbk("消息处理耗时>"), 0) == 0 && request.fields[3].empty()) {
      logged = true;
    }
  }
  Check(logged, "the processing time is logged through the host entry");

  // A context without an api field. The plugin must then record no request, which the next check
  // tests. CheckRunStatus clears the override again.
  host.OverrideContext(std::string(R"({"plugin_id":"razi","msg_id":"m","event_id":"e"})"));
  host.TakeRequests();
  host.GroupMessage("g1", "u1", "hi");
  Check(host.Requests().empty(), "a context without api makes no request");

  Check(host.ChannelEvent("x") == 0 && host.ChannelMessage() == 0 && host.ChannelDirect() == 0,
        "channel exports return 0");

  CheckRunStatus(host);

  // CheckWebFeatures relies on the stored day and the closed-port addresses that PrepareRunFolder
  // left, so it comes first among the web checks.
  if (service.empty()) {
    std::printf("no fake web service given: web checks skipped\n");
  } else {
    CheckTransport(service);
    CheckWebFeatures(host, service);
    CheckWebContent(host, service);
    CheckComposedAvatars(host, service);
  }
  // Runs with or without the fake service, after every other check, so the copied folder holds the
  // files the earlier checks made the plugin write.
  CheckBackup(host);
  host.Disable();
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
