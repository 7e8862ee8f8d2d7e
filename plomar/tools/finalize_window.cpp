/*
 * Shows a finalize run as three step marks, a log and a progress bar. The state lives in one
 * FinalizeProgress: Handle and Warn copy it, change it and let Present update just the controls
 * whose values differ, while Tick touches the bar alone. A warning also changes what Handle
 * returns, so that the window is not closed over it. FloatOn must be called before a window is
 * made for that window to have a parent.
 */
#include "plomar/tools/finalize_window.h"

#include <vector>

#include <wx/weakref.h>

#include "plomar/model/module1.h"

namespace plomar::tools {

namespace {

// A weak reference turns null when the frame is destroyed, so a window made later gets no parent
// instead of a dangling pointer.
wxWeakRef<wxWindow> g_main_frame;
wxWindow* MainFrame() { return g_main_frame.get(); }

std::shared_ptr<ui::Picture> StepPicture(bool ok) {
  auto picture = std::make_shared<ui::Picture>(32, 32);
  ui::Graphics& g = picture->GetGraphics();
  g.SetForeColor(ui::Color{0xF0, 0xF0, 0xF0});
  g.FillRect(0, 0, 32, 32);
  g.SetForeColor(ok ? ui::Color{0x22, 0xA0, 0x3C} : ui::Color{0xC8, 0x28, 0x28});
  g.FillOval(2, 2, 28, 28);
  g.SetForeColor(ui::Color{0xFF, 0xFF, 0xFF});
  g.SetPenWidth(4);
  if (ok) {
    g.DrawLine(9, 16, 14, 22);
    g.DrawLine(14, 22, 23, 10);
  } else {
    g.DrawLine(10, 10, 22, 22);
    g.DrawLine(22, 10, 10, 22);
  }
  return picture;
}

// The shipped picture once it was read; the drawn one stands in while the
// file cannot be read, and the file is tried again at the next call.
std::shared_ptr<ui::Picture> ResourcePicture(std::shared_ptr<ui::Picture>& loaded, const char* file, bool ok) {
  if (loaded) return loaded;
  if (!Module1::ResourcesFolder().empty()) loaded = ui::LoadPicture((Module1::ResourcesFolder() / file).string());
  if (loaded) return loaded;
  // Both pictures are drawn the first time a file cannot be read, then shared. The cross comes
  // first because ok indexes the array: false is 0, true is 1.
  static const std::shared_ptr<ui::Picture> drawn[2] = {StepPicture(false), StepPicture(true)};
  return drawn[ok ? 1 : 0];
}

}  // namespace

std::shared_ptr<ui::Picture> OkPicture() {
  // Filled by the first successful load; from then on every call returns this same object without
  // reading the file.
  static std::shared_ptr<ui::Picture> picture;
  return ResourcePicture(picture, "OK.png", true);
}

std::shared_ptr<ui::Picture> NotOkPicture() {
  static std::shared_ptr<ui::Picture> picture;
  return ResourcePicture(picture, "NotOK.png", false);
}

// A close box only, at its fixed size, held in front of the main window; it
// stays modeless, as the commands that open it do not wait for it.
Finalize::Finalize()
    : ui::Window("Finalization Steps", kWidth, kHeight,
                 {.style = (wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)) |
                           wxFRAME_FLOAT_ON_PARENT,
                  .parent = MainFrame(),
                  .min = {kWidth, kHeight},
                  .max = {kWidth, kHeight}}) {
  BeginBuild();
  const char* steps[] = {"Generation of full event list", "Generation of XML script", "Generation of BRA transactions"};
  const char* names[] = {"C_EventList", "C_XMLScript", "C_BRATransactions"};
  for (int k = 0; k < 3; ++k) {
    // Each step sits 44 pixels below the one before: the third label is at y 25 + 88 = 113 and its
    // mark at 20 + 88 = 108.
    Add<ui::Label>("Label" + std::to_string(k + 1), 64, 25 + 44 * k, 438, 20, steps[k]);
    marks_[k] = &Add<ui::Canvas>(names[k], 20, 20 + 44 * k, 32, 32);
    marks_[k]->SetBackdrop(NotOkPicture());
  }
  log_ = &Add<ui::TextArea>("TextAreaProgress", 20, 152, 482, 231);
  log_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockRight | ui::kLockBottom);
  bar_ = &Add<ui::ProgressBar>("ProgressBarXML", 12, 395, 490, 20);
  bar_->SetLocks(ui::kLockLeft | ui::kLockBottom);
  // The bar's first values are set here because Present writes only differences and would not send
  // a value that never changed.
  bar_->SetMaximum(static_cast<int>(progress_.bar_maximum));
  bar_->SetValue(static_cast<int>(progress_.bar_value));
  EndBuild();
}

void Finalize::FloatOn(wxWindow* main) { g_main_frame = main; }

Finalize& Finalize::Instance() {
  // A new window is shown at once: a run's progress and a failed step's log
  // are what the user comes to see.
  const bool made = !ui::SingleInstance<Finalize>::IsOpen();
  Finalize& w = ui::SingleInstance<Finalize>::Get();
  if (made) w.Show();
  return w;
}

Finalize* Finalize::IfOpen() { return ui::SingleInstance<Finalize>::Peek(); }

generation::FinalizeProgress::Action Finalize::Handle(const std::string& key, const generation::FinalizeValue& value,
                                                      int64_t scriptListCount) {
  // Taken before the key is handled; Present needs the old state to tell which controls to touch.
  const generation::FinalizeProgress before = progress_;
  auto action = progress_.Handle(key, value, scriptListCount);
  Present(before);
  // Only the close action is held back; any other action still reaches the caller.
  if (warned_ && action == generation::FinalizeProgress::Action::kCloseWindow)
    action = generation::FinalizeProgress::Action::kNone;
  return action;
}

void Finalize::Warn(const std::string& line) {
  if (line.empty()) return;
  const generation::FinalizeProgress before = progress_;
  progress_.AppendLine(line);
  // Nothing resets this flag, so it lasts as long as the window object: a later run shown in the
  // same window does not close it either.
  warned_ = true;
  Present(before);
}

std::string CheckerErrorLine(const ListRows& rows) {
  for (int64_t r = 0; r < rows.RowCount(); ++r) {
    const std::string number = rows.CellText(r, 0);
    // A row without a number is passed over even when it is marked, as the line could not name it.
    // With rows ("", "E"), ("7", ""), ("8", "E") the line names row 8.
    if (number.empty() || rows.CellText(r, 1) != "E") continue;
    return "Warning --> The script checker marks row " + number + " with an error; the run goes on";
  }
  return {};
}

void Finalize::Tick(int64_t currentEvent) {
  // Ten times a second: only the bar can change, so the log is not copied.
  const int64_t before = progress_.bar_value;
  progress_.Tick(currentEvent);
  if (progress_.bar_value != before) bar_->SetValue(static_cast<int>(progress_.bar_value));
}

void Finalize::Present(const generation::FinalizeProgress& before) {
  // The order must match the names in the constructor (event list, XML, BRA), since marks_ is
  // paired with these arrays by index.
  const bool marks[] = {progress_.eventListMark, progress_.xmlMark, progress_.braMark};
  const bool were[] = {before.eventListMark, before.xmlMark, before.braMark};
  for (int k = 0; k < 3; ++k) {
    if (marks[k] != were[k]) {
      marks_[k]->SetBackdrop(marks[k] ? OkPicture() : NotOkPicture());
      marks_[k]->Invalidate();
    }
  }
  if (progress_.log != before.log) log_->SetText(progress_.log);
  // The maximum goes before the value, so that a new value is set against its own range and not
  // the previous one.
  if (progress_.bar_maximum != before.bar_maximum) bar_->SetMaximum(static_cast<int>(progress_.bar_maximum));
  if (progress_.bar_value != before.bar_value) bar_->SetValue(static_cast<int>(progress_.bar_value));
  if (progress_.bar_visible != before.bar_visible) bar_->SetVisible(progress_.bar_visible);
}

}  // namespace plomar::tools
