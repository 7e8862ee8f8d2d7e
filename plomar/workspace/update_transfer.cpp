/*
 * Carries out HTTPS transfers with libcurl, hashing archives with OpenSSL as they arrive, and runs
 * such work on a background thread. FetchUpdateText and DownloadArchive each fill a Sink and hand
 * it to Run, which makes libcurl call Write and Progress with it; FromCurl then merges the sink's
 * own reason for stopping with libcurl's code. An archive replaces its target only after the
 * status and any hash have passed. TransferJob runs a given function on its thread and posts the
 * result to the UI thread, with shared flags that outlive the job.
 */
#include "plomar/workspace/update_transfer.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/files.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "plomar/workspace/update_check.h"

namespace plomar::workspace {

namespace {

// curl_global_init has to run before the first handle is made, and call_once keeps jobs on several
// threads from racing to do it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Finishes the context, so it works once per EVP_DigestInit_ex. Each byte gives two digits, high
// half first: 0xAF becomes "af". Failure gives an empty string.
std::string HexDigest(EVP_MD_CTX* ctx) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx, digest, &n) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// State shared by the two callbacks during one transfer. It owns nothing, so whatever the pointers
// refer to must live until Run returns.
struct Sink {
  CURL* curl = nullptr;
  uint64_t limit = 0;
  uint64_t received = 0;
  const std::atomic<bool>* cancel = nullptr;
  std::string* text = nullptr;  // the version text, or
  std::FILE* file = nullptr;    // the archive
  EVP_MD_CTX* hash = nullptr;
  const std::function<void(uint64_t, uint64_t)>* progress = nullptr;
  TransferStatus failure = TransferStatus::kOk;  // why the sink stopped the transfer
  long status = 0;
};

// Returning fewer bytes than were offered makes libcurl abort; failure is set first because
// libcurl's own code would only say that writing failed.
size_t Write(char* data, size_t size, size_t count, void* user) {
  Sink& s = *static_cast<Sink*>(user);
  const size_t n = size * count;
  if (s.status == 0) curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &s.status);
  // Nothing but the final 200 answer is kept.
  if (s.status != 200) {
    s.failure = TransferStatus::kHttpStatus;
    return 0;
  }
  if (s.cancel && s.cancel->load()) {
    s.failure = TransferStatus::kCancelled;
    return 0;
  }
  // received never exceeds limit, so the subtraction cannot wrap, whereas received + n on the left
  // could. With a limit of 100 and 90 received, 10 more bytes pass and 11 do not.
  if (n > s.limit - s.received) {
    s.failure = TransferStatus::kTooLarge;
    return 0;
  }
  s.received += n;
  if (s.text) s.text->append(data, n);
  if (s.file && std::fwrite(data, 1, n, s.file) != n) {
    s.failure = TransferStatus::kWriteFailed;
    return 0;
  }
  if (s.hash) EVP_DigestUpdate(s.hash, data, n);
  return n;
}

// libcurl calls this even while no data arrives, so a cancel also takes effect on a stalled
// connection. A nonzero return aborts the transfer.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  Sink& s = *static_cast<Sink*>(user);
  if (s.cancel && s.cancel->load()) {
    s.failure = TransferStatus::kCancelled;
    return 1;
  }
  // The pointer is null for the version text, and the function it points to may be empty when a
  // caller passes no progress.
  if (s.progress && *s.progress) (*s.progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total));
  return 0;
}

TransferStatus FromCurl(CURLcode code, const Sink& s) {
  // The sink's reason is more exact than the code libcurl derives from the abort, so it goes
  // first.
  if (s.failure != TransferStatus::kOk) return s.failure;
  switch (code) {
    case CURLE_OK:
      return s.status == 200 ? TransferStatus::kOk : TransferStatus::kHttpStatus;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferStatus::kInsecureRedirect;
    case CURLE_HTTP_RETURNED_ERROR:
      return TransferStatus::kHttpStatus;
    case CURLE_FILESIZE_EXCEEDED:
      return TransferStatus::kTooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferStatus::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferStatus::kCancelled;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_TOO_MANY_REDIRECTS:
      return TransferStatus::kUnreachable;
    default:
      // For other errors, bytes already received mean that the transfer broke off midway; with
      // none, the server counts as unreachable.
      return s.received > 0 ? TransferStatus::kIncomplete : TransferStatus::kUnreachable;
  }
}

TransferResult Run(const std::string& address, const TransferOptions& options, bool text, Sink& sink) {
  TransferResult result;
  if (!IsHttpsAddress(address)) {
    result.status = TransferStatus::kRefused;
    return result;
  }
  GlobalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  // The result still has its default status here, kUnreachable.
  if (!curl) return result;
  CURL* c = curl.get();
  sink.curl = c;
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // An empty string turns proxies off, including those named in environment variables.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutS);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeS);
  // Only the small version text has a limit on total time; an archive may take as long as it stays
  // above the low speed limit.
  if (text) curl_easy_setopt(c, CURLOPT_TIMEOUT, options.textTimeoutS);
  // This can stop a reply by its announced length; Write counts the bytes as well, for replies
  // that announce none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
  // Keeps libcurl from using signals for timeouts, which is unsuitable when transfers run on
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // Without this, libcurl would not call Progress and a cancel would wait for the next data.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  const CURLcode code = curl_easy_perform(c);
  // An answer without a body never reaches Write, so the status must be read here before FromCurl
  // tests it.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &sink.status);
  result.httpStatus = sink.status;
  result.status = FromCurl(code, sink);
  return result;
}

}  // namespace

std::string DownloadMessage(const TransferResult& r) {
  switch (r.status) {
    case TransferStatus::kOk:
      return "The new software archive was saved.";
    case TransferStatus::kRefused:
      return "Only https addresses are used: nothing was requested.";
    case TransferStatus::kUnreachable:
      return std::string(kCantReachServer);
    case TransferStatus::kInsecureRedirect:
      return "The server redirected to an address that is not https: nothing was saved.";
    case TransferStatus::kHttpStatus:
      return "The server answered " + std::to_string(r.httpStatus) + ": nothing was saved.";
    case TransferStatus::kTooLarge:
      return "The archive is larger than allowed: nothing was saved.";
    case TransferStatus::kTimedOut:
      return "The server stopped answering: nothing was saved.";
    case TransferStatus::kIncomplete:
      return "The download ended before the archive was complete: nothing was saved.";
    case TransferStatus::kHashMismatch:
      return "The archive does not match its SHA-256 checksum: it was deleted.";
    case TransferStatus::kCancelled:
      return "The download was cancelled: nothing was saved.";
    case TransferStatus::kWriteFailed:
      return "The archive could not be written: nothing was saved.";
  }
  return {};
}

TransferResult FetchUpdateText(const std::string& address, const TransferOptions& options,
                               const std::atomic<bool>* cancel) {
  std::string body;
  Sink sink;
  sink.limit = options.maxText;
  sink.cancel = cancel;
  sink.text = &body;
  TransferResult result = Run(address, options, true, sink);
  // A partial body from a failed transfer is dropped.
  if (result.status == TransferStatus::kOk) result.body = std::move(body);
  return result;
}

TransferResult DownloadArchive(const std::string& address, const std::filesystem::path& target,
                               const std::string& sha256, const TransferOptions& options,
                               const std::atomic<bool>* cancel,
                               const std::function<void(uint64_t, uint64_t)>& progress) {
  TransferResult result;
  // Run checks this too, but only after the temporary file would have been created.
  if (!IsHttpsAddress(address)) {
    result.status = TransferStatus::kRefused;
    return result;
  }
  // Written beside the target and renamed over it once whole and checked.
  if (!platform::CanWriteFile(target)) {
    result.status = TransferStatus::kWriteFailed;
    return result;
  }
  platform::AtomicFile file(target);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!file.ok() || !hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
    result.status = TransferStatus::kWriteFailed;
    return result;
  }
  Sink sink;
  sink.limit = options.maxArchive;
  sink.cancel = cancel;
  sink.file = file.file();
  sink.hash = hash.get();
  sink.progress = &progress;
  result = Run(address, options, false, sink);
  // An empty sha256 skips the check. The digest is lower-case hex, so the given hash must be as
  // well; a digest that fails comes back empty and counts as a mismatch. This has to come before
  // the commit.
  if (result.status == TransferStatus::kOk && !sha256.empty() && HexDigest(hash.get()) != sha256)
    result.status = TransferStatus::kHashMismatch;
  // Without the commit the temporary file goes and the target stays.
  if (result.status == TransferStatus::kOk && !file.Commit()) result.status = TransferStatus::kWriteFailed;
  return result;
}

std::string FileSha256(const std::filesystem::path& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegular(file, "rb"), &std::fclose);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) return {};
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in.get())) > 0;) EVP_DigestUpdate(hash.get(), buf, n);
  // fread returns 0 both at the end and on an error, so ferror decides whether the digest covers
  // the whole file.
  return std::ferror(in.get()) == 0 ? HexDigest(hash.get()) : std::string();
}

TransferJob::~TransferJob() {
  *alive_ = false;
  // alive_ is already false, so a queued result will skip its callback. It is a plain bool read on
  // the UI thread, so the job must be destroyed there. The join waits for the work, which still
  // uses the job.
  Cancel();
  if (thread_.joinable()) thread_.join();
}

void TransferJob::Start(Work work, std::function<void(const TransferResult&)> done) {
  // Assigning to a joinable std::thread would end the program, so the earlier work is cancelled
  // and waited for; this blocks the caller until it stops.
  if (thread_.joinable()) {
    Cancel();
    thread_.join();
  }
  // A fresh flag keeps an earlier Cancel from stopping the new work.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  running_->store(true);
  received = 0;
  expected = 0;
  thread_ = std::thread([this, work = std::move(work), done = std::move(done), cancel = cancel_, running = running_,
                         alive = alive_]() mutable {
    TransferResult result = work(*cancel, *this);
    // Only the UI thread reads alive and runs done; the job may be gone by then.
    ui::GetUiDispatcher().Post([result = std::move(result), done = std::move(done), running, alive] {
      // Running() stays true until the UI thread takes the result and is false by the time done
      // runs. The captured shared pointers keep both flags valid after the job is gone.
      running->store(false);
      if (*alive && done) done(result);
    });
  });
}

}  // namespace plomar::workspace
