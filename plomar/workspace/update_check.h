#pragma once
// The update check without its window: the update address setting, the
// strict reader of the update version text and the version comparison.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plomar::workspace {

inline constexpr std::string_view kUpdateSettingsFile = "PLMSW_Update.txt";
inline constexpr std::string_view kUpdateTextPath = "/tools/ZiravOvor_Plomar.txt";
inline constexpr size_t kMaxUpdateText = 64 * 1024;
inline constexpr std::string_view kCantReachServer = "Can't reach server...";

// The server's address (such as https://host), line 1 of the update settings
// file beside the other workspace files; empty, which turns the check off,
// when the file or the line is missing. Blanks around it are dropped.
std::string ReadUpdateServer();
bool WriteUpdateServer(const std::string& server);
// The address of the version text: the server with the fixed path; empty
// when the server is empty or not an https address (nothing is requested).
std::string UpdateTextAddress(const std::string& server);

bool IsHttpsAddress(std::string_view address);

struct Version {
  int64_t major = 0, minor = 0, bug = 0;
  auto operator<=>(const Version&) const = default;
};

// "1.2.36": three decimal numbers of at most nine digits, nothing else.
std::optional<Version> ParseVersion(std::string_view text);
std::string VersionText(const Version& v);

struct UpdateText {
  std::string path;     // folder address of the archive
  std::string name;     // the archive's file name
  std::string sha256;   // 64 lower-case hex digits, or empty
  bool sha256Bad = false;  // a [SHA256] value that is no 64 hex digits
  std::string version;  // as received
  Version number;
  std::string features;  // line ends as LF
  std::string fixes;
};

// Reads a reply strictly: the markers [Path], [Name], optionally [SHA256],
// and [Version] on lines of their own in that order, each followed by one
// value line holding no "[" (a [SHA256] value that is not 64 hex digits is
// kept as `sha256Bad`: the archive cannot be checked); then the features header, the features, the
// fixes header and the fixes, each header a line that starts with "[".
// Lines end with LF or CR LF. Nothing when the reply does not pass (an
// error page, an empty or oversized text).
std::optional<UpdateText> ReadUpdateText(std::string_view text);

// The archive's address when the text offers a download: an https folder
// and a plain *.zip file name; empty otherwise.
std::string ArchiveAddress(const UpdateText& text);

// What the window shows for a reply read against the installed version.
struct UpdateView {
  std::string current;    // L_CurrentVersion
  std::string available;  // L_NewVersion
  std::string features;
  std::string fixes;
  std::string message;    // L_Msg
  bool download = false;  // B_Download enabled
  std::string archiveAddress;
  std::string archiveName;
  std::string sha256;
};

// A newer version's download is offered only with a reason-free archive;
// L_Msg says why it is not, and that an archive without a [SHA256] is not
// verified.
UpdateView CompareVersions(const UpdateText& text, const Version& installed);

// L_Msg of a window whose check is off: no server is set.
inline constexpr std::string_view kUpdateCheckOff = "The update check is off:\nno server in PLMSW_Update.txt";
// L_Msg of a window whose settings file names a server that is not https.
inline constexpr std::string_view kUpdateServerNotHttps = "The server in PLMSW_Update.txt\nmust be an https address";
inline constexpr std::string_view kArchiveNotHttps = "No download: the archive's\naddress is not https";
inline constexpr std::string_view kArchiveOddName = "No download: the archive's\nname is not a plain .zip name";
inline constexpr std::string_view kArchiveBadSha256 = "No download: the server's\nSHA256 is not 64 hex digits";
inline constexpr std::string_view kArchiveNotVerified = "The archive is not verified:\nthe server gives no SHA256";

}  // namespace plomar::workspace
