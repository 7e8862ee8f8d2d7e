// The update check's transfers against a local HTTPS server whose test CA is
// given to the transfer: the version text, the archive with and without its
// hash, and each way a transfer fails, which leaves no file behind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "plomar/workspace/update_check.h"
#include "plomar/workspace/update_transfer.h"
#include "tests/plomar/workspace/https_test_server.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

// Gives the same 300000 bytes on each call, so the served file and the hashes can be compared. The
// product stays below 2^32, and the cast keeps the low eight bits: for i = 1, 7919 >> 3 is 989,
// which is stored as 0xDD.
std::string Archive() {
  std::string data;
  for (uint32_t i = 0; i < 300000; ++i) data += static_cast<char>((i * 7919u) >> 3);
  return data;
}

// The folder, the archive and both servers are made once and shared by the tests of the suite,
// while the options and the output folder are set up anew for each test. The test CA is trusted
// only through options_, so a transfer with default options does not know it.
class UpdateTransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the folder comes first, then the files in it, then the servers that serve
    // them.
    base_ = new qvo::test::TempBase;
    const fs::path root = *base_ / "www";
    fs::create_directories(root / "tools");
    fs::create_directories(root / "rel");
    archive_ = new std::string(Archive());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a server can be asked for it.
    std::ofstream(root / "rel/Plomar_1.2.37.zip", std::ios::binary) << *archive_;
    // 70 KiB, more than FetchUpdateText accepts with its default options; VersionTextFailures
    // relies on that.
    std::ofstream(root / "big.txt", std::ios::binary) << std::string(70 * 1024, 'x');
    server_ = new qvo::test::HttpsTestServer;
    // A second server with the same content stands in for another host. Both start from the same
    // base folder, and transfers from either are checked against the CA file of server_.
    other_ = new qvo::test::HttpsTestServer;
    ASSERT_TRUE(server_->Start(*base_ / "", root));
    ASSERT_TRUE(other_->Start(*base_ / "", root));
  }
  static void TearDownTestSuite() {
    // The servers go before base_, because they serve files from the folder below it.
    delete server_;
    delete other_;
    delete archive_;
    delete base_;
  }
  void SetUp() override {
    options_.caFile = server_->CaFile();
    out_ = *base_ / "out";
    // The tests count the entries of this folder, so a file left by an earlier test would spoil
    // the count. remove_all accepts a folder that does not exist yet.
    fs::remove_all(out_);
    fs::create_directories(out_);
  }
  // The name is appended directly to the folder to form the archive's address, so callers pass a
  // folder that ends in a slash.
  static std::string VersionText(const std::string& archiveFolder, const std::string& sha) {
    std::string t = "[Path]\n" + archiveFolder + "\n[Name]\nPlomar_1.2.37.zip\n";
    if (!sha.empty()) t += "[SHA256]\n" + sha + "\n";
    return t + "[Version]\n1.2.37\n[Feature]\nNew list\n[BugFix:]\nSave fixed\n";
  }
  // Opening the stream truncates the file, so each call replaces the text of the previous test. A
  // test that downloads by way of the version text has to publish its own first.
  static void Publish(const std::string& text) {
    std::ofstream(*base_ / "www/tools/ZiravOvor_Plomar.txt", std::ios::binary) << text;
  }
  // Counts whatever lies directly in the folder, under any name, so a leftover temporary file
  // shows up as well as the archive itself.
  int FilesIn(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
  }
  // The text from the server, read, compared and its archive downloaded.
  TransferResult CheckAndDownload(UpdateView& view) {
    // ASSERT macros cannot be used in a function that returns a value, so the checks here do not
    // stop it. The early return below keeps an unread text from being dereferenced and hands back
    // a default result.
    const TransferResult text = FetchUpdateText(UpdateTextAddress(server_->Url()), options_);
    EXPECT_EQ(text.status, TransferStatus::kOk);
    const auto u = ReadUpdateText(text.body);
    EXPECT_TRUE(u);
    if (!u) return {};
    // The caller gets the view through the parameter and can check the texts after the download.
    // 1.2.36 is one step below the 1.2.37 that VersionText publishes.
    view = CompareVersions(*u, {1, 2, 36});
    EXPECT_TRUE(view.download);
    return DownloadArchive(view.archiveAddress, out_ / view.archiveName, view.sha256, options_);
  }

  static inline qvo::test::TempBase* base_ = nullptr;
  static inline qvo::test::HttpsTestServer* server_ = nullptr;
  static inline qvo::test::HttpsTestServer* other_ = nullptr;
  static inline std::string* archive_ = nullptr;
  TransferOptions options_;
  fs::path out_;
};

TEST_F(UpdateTransferTest, NewerReleaseDownloadedAndVerified) {
  Publish(VersionText(server_->Url() + "/rel/", qvo::test::Sha256(*archive_)));
  UpdateView view;
  const TransferResult r = CheckAndDownload(view);
  EXPECT_EQ(r.status, TransferStatus::kOk) << DownloadMessage(r);
  EXPECT_EQ(view.available, "1.2.37");
  EXPECT_EQ(view.features, "New list\n");
  // The saved file is hashed by the test's own helper first and then by FileSha256, so a mistake
  // in FileSha256 cannot hide a damaged archive.
  EXPECT_EQ(qvo::test::Sha256(*platform::ReadFile(out_ / "Plomar_1.2.37.zip")), qvo::test::Sha256(*archive_));
  EXPECT_EQ(FileSha256(out_ / "Plomar_1.2.37.zip"), qvo::test::Sha256(*archive_));
  EXPECT_EQ(FilesIn(out_), 1) << "no temporary file left";
}

TEST_F(UpdateTransferTest, WithoutHashAndFromAnotherHost) {
  // The version text comes from server_ but its archive address names other_ under "localhost".
  // Without a hash the download has nothing to compare, so the test checks the saved content
  // itself.
  Publish(VersionText(other_->Url("localhost") + "/rel/", ""));
  UpdateView view;
  const TransferResult r = CheckAndDownload(view);
  EXPECT_EQ(r.status, TransferStatus::kOk) << DownloadMessage(r);
  EXPECT_EQ(FileSha256(out_ / "Plomar_1.2.37.zip"), qvo::test::Sha256(*archive_));
  EXPECT_EQ(FilesIn(out_), 1);
}

// Each failing download ends with its status and message and leaves the
// chosen folder as it was.
TEST_F(UpdateTransferTest, FailedDownloadsLeaveNoFile) {
  const std::string good = qvo::test::Sha256(*archive_);
  struct Case {
    const char* what;
    std::string path;
    std::string sha;
    TransferStatus status;
    std::string message;
  };
  // The wrong hash can be noticed only once the whole archive has arrived, which is why its
  // message speaks of deleting while the others say that nothing was saved.
  const Case cases[] = {
      {"404", "/status/404", "", TransferStatus::kHttpStatus, "The server answered 404: nothing was saved."},
      {"redirect to http", "/redirect-http/rel/Plomar_1.2.37.zip", "", TransferStatus::kInsecureRedirect,
       "The server redirected to an address that is not https: nothing was saved."},
      {"oversized", "/rel/Plomar_1.2.37.zip", "", TransferStatus::kTooLarge,
       "The archive is larger than allowed: nothing was saved."},
      {"stalled", "/stall", "", TransferStatus::kTimedOut, "The server stopped answering: nothing was saved."},
      {"truncated", "/truncated.zip", "", TransferStatus::kIncomplete,
       "The download ended before the archive was complete: nothing was saved."},
      {"wrong hash", "/rel/Plomar_1.2.37.zip", std::string(64, '0'), TransferStatus::kHashMismatch,
       "The archive does not match its SHA-256 checksum: it was deleted."},
  };
  for (const Case& c : cases) {
    // Each case changes a copy, so a tightened limit does not reach the next case.
    TransferOptions o = options_;
    // The limit is 299999 for an archive of 300000 bytes, so a single byte too many must be enough
    // to refuse it.
    if (c.status == TransferStatus::kTooLarge) o.maxArchive = archive_->size() - 1;
    if (c.status == TransferStatus::kTimedOut) {
      // The low speed limits are tightened for the stalled case alone, so that it gives up soon
      // while the other cases keep the defaults.
      o.lowSpeedBytes = 1000;
      o.lowSpeedTimeS = 1;
    }
    const TransferResult r = DownloadArchive(server_->Url() + c.path, out_ / "a.zip", c.sha, o);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(DownloadMessage(r), c.message) << c.what;
    // Zero entries means that neither a.zip nor a partly written file under another name is left.
    EXPECT_EQ(FilesIn(out_), 0) << c.what;
  }
  // A redirect that stays on https is followed.
  const TransferResult r =
      DownloadArchive(server_->Url() + "/redirect-https/rel/Plomar_1.2.37.zip", out_ / "a.zip", good, options_);
  // The right hash is passed along, so kOk also proves that the bytes behind the redirect were
  // those of the archive.
  EXPECT_EQ(r.status, TransferStatus::kOk) << DownloadMessage(r);
}

TEST_F(UpdateTransferTest, CancelledDownloadLeavesNoFile) {
  std::atomic<bool> cancel{false};
  const TransferResult r = DownloadArchive(server_->Url() + "/stall", out_ / "a.zip", "", options_, &cancel,
                                           [&](uint64_t received, uint64_t) {
                                             // The flag is raised from the progress callback once
                                             // bytes have arrived, so the cancel hits a transfer
                                             // that is under way and not one that has yet to
                                             // start.
                                             if (received > 0) cancel = true;
                                           });
  EXPECT_EQ(r.status, TransferStatus::kCancelled);
  EXPECT_EQ(DownloadMessage(r), "The download was cancelled: nothing was saved.");
  EXPECT_EQ(FilesIn(out_), 0);
}

// The version text: an error page, an oversized reply, a server whose
// certificate the CA did not sign, all end like an unreachable server.
TEST_F(UpdateTransferTest, VersionTextFailures) {
  EXPECT_EQ(FetchUpdateText(server_->Url() + "/status/404", options_).status, TransferStatus::kHttpStatus);
  EXPECT_EQ(FetchUpdateText(server_->Url() + "/big.txt", options_).status, TransferStatus::kTooLarge);
  EXPECT_EQ(FetchUpdateText(server_->Url() + "/redirect-http/tools/ZiravOvor_Plomar.txt", options_).status,
            TransferStatus::kInsecureRedirect);
  TransferOptions system;  // the system's CAs do not know the test CA
  EXPECT_EQ(FetchUpdateText(server_->Url() + "/tools/ZiravOvor_Plomar.txt", system).status,
            TransferStatus::kUnreachable);
  const TransferResult r = FetchUpdateText(server_->Url() + "/status/404", options_);
  EXPECT_EQ(r.body, "") << "an error page is never read as a version text";
}

// An http address is refused before any connection: a listener on the
// port it names never sees one.
TEST_F(UpdateTransferTest, HttpAddressRefusedWithoutRequest) {
  // The socket does not block, so the accept at the end returns at once with an error when nobody
  // has connected. A blocking one would hang exactly when the test should pass.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is 0, so the system picks a free one, and getsockname below reads back
  // which.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes connections to a listening socket by itself and queues them, so an
  // attempt made during the two calls would still be there for accept to find.
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x.zip";
  EXPECT_EQ(FetchUpdateText(url, options_).status, TransferStatus::kRefused);
  const TransferResult r = DownloadArchive(url, out_ / "a.zip", "", options_);
  EXPECT_EQ(r.status, TransferStatus::kRefused);
  EXPECT_EQ(DownloadMessage(r), "Only https addresses are used: nothing was requested.");
  EXPECT_LT(accept(s, nullptr, nullptr), 0) << "no connection was made";
  EXPECT_EQ(FilesIn(out_), 0);
  close(s);
}

// The transfer runs on its own thread and its result comes back through the
// UI dispatcher; a job dropped while it runs is cancelled and reports nothing.
TEST_F(UpdateTransferTest, JobReportsOnTheUiThread) {
  Publish(VersionText(server_->Url() + "/rel/", ""));
  ui::QueueDispatcher& ui = ui::DefaultQueueDispatcher();
  std::optional<TransferResult> got;
  {
    TransferJob job;
    const std::string address = UpdateTextAddress(server_->Url());
    job.Start(
        [&](const std::atomic<bool>& cancel, TransferJob&) { return FetchUpdateText(address, options_, &cancel); },
        [&](const TransferResult& r) { got = r; });
    // A queued entry means that the transfer has ended. It is not run here, as the test thread
    // plays the UI thread and decides when that happens.
    qvo::test::WaitUntil([&] { return !ui.Empty(); });
    // The job counts as running until its result has been delivered, not just until its thread has
    // finished the transfer.
    EXPECT_TRUE(job.Running());
    EXPECT_FALSE(got) << "nothing arrives before the UI thread runs it";
    ui.RunPending();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, TransferStatus::kOk);
    EXPECT_TRUE(ReadUpdateText(got->body));
    EXPECT_FALSE(job.Running());
  }
  // Cleared so that a result from the second job could not be mistaken for the first one's.
  got.reset();
  {
    TransferJob job;
    job.Start(
        [&](const std::atomic<bool>& cancel, TransferJob& j) {
          // The worker stores its progress in the job, where the test thread can watch it from
          // outside.
          return DownloadArchive(server_->Url() + "/stall", out_ / "a.zip", "", options_, &cancel,
                                 [&](uint64_t received, uint64_t) { j.received = received; });
        },
        [&](const TransferResult& r) { got = r; });
    // Waiting for the first bytes makes sure that the transfer is really running when the block
    // ends and the job is destroyed.
    qvo::test::WaitUntil([&] { return job.received != 0; });
    // The stalling address sends 10 bytes and then nothing more, so the count stays put while it
    // is checked.
    EXPECT_EQ(job.received, 10u);
  }
  // Anything the dropped job had still queued would run now and fill got. The folder is checked
  // right after, so the cancelled download must have removed its file by then.
  ui.RunPending();
  EXPECT_FALSE(got) << "a job that is gone reports nothing";
  EXPECT_EQ(FilesIn(out_), 0);
}

}  // namespace
}  // namespace plomar::workspace::test
