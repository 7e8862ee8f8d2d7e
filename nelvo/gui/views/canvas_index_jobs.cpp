// The canvas's filter and search: the files are built off the GUI thread
// and the lists switch to them when the build is delivered back here.
#include <utility>

#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace {

nelvo::views::IndexJobs& Jobs(MyCanvas& canvas, std::unique_ptr<nelvo::views::IndexJobs>& jobs) {
  if (jobs == nullptr) {
    nelvo::views::IndexJobPaths paths;
    paths.folder = platform::Folder("tmp");
    // The canvas outlives its pending calls: wx drops them with the window,
    // and the worker drops results of a request superseded or cancelled.
    jobs = std::make_unique<nelvo::views::IndexJobs>(
        std::move(paths), [&canvas](std::function<void()> f) { canvas.CallAfter(std::move(f)); });
  }
  return *jobs;
}

}  // namespace

void MyCanvas::BuildFilter(const nelvo::views::FilterSettings& settings, std::function<void()> shown) {
  Jobs(*this, index_jobs_).RequestFilter(settings, [this, settings, shown](const nelvo::views::FilterCountsResult& r) {
    nelvo::views::ListState& s = nelvo::views::g_listState;
    s.filterOn = true;
    s.filterMask = settings.mask;
    s.filterMode = settings.mode;
    s.filterOptions = settings.options;
    s.filterCount = r.filter;
    s.loadedListKind = 0;  // the lists look for their start in the new files
    Refresh();
    if (shown) shown();
  });
}

void MyCanvas::FilterOff() {
  if (index_jobs_ != nullptr) index_jobs_->CancelFilter();
  nelvo::views::ListState& s = nelvo::views::g_listState;
  s.filterOn = false;
  s.loadedListKind = 0;
  Refresh();
}

void MyCanvas::ForgetIndexJobs() {
  if (index_jobs_ != nullptr) index_jobs_->ForgetTrace();
  // The new trace's lists open where the decode put them, not at a time of
  // the old one.
  nelvo::views::g_listState.filterOn = false;
  Refresh();
}

void MyCanvas::Search(const std::string& text, std::function<void()> shown) {
  search_text_ = text;
  // The list opens at the time shown when the search was asked for, not at
  // whatever the old result list showed meanwhile.
  const uint32_t ms = nelvo::views::g_listState.topMs, ns = nelvo::views::g_listState.topNs;
  Jobs(*this, index_jobs_).RequestSearch(text, [this, ms, ns, shown](const nelvo::views::SearchResult&) {
    const bool listed = nelvo::views::g_listState.listKind == nelvo::views::kListSearch;
    const auto start = listed ? nelvo::views::FindSearchStart(platform::Folder("tmp"), ms, ns) : std::nullopt;
    if (start) list_start = static_cast<int64_t>(*start);
    Refresh();
    if (shown) shown();
  });
}
