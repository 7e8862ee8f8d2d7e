// The trace parser's sample extraction: TaskExtractSample walks the frames
// of the selected stream and Timer2 shows its progress and, once it has
// ended, opens the data stream viewer on that stream or reports the failure.
#include <string>

#include "plomar/trace/sample_extraction.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

bool KtrParser::SampleExtractionRunning() const {
  return extract_task_ && extract_task_->GetState() != ui::Thread::State::NotRunning;
}

void KtrParser::StartSampleExtraction() {
  // A second start would fill the same stream twice over.
  if (SampleExtractionRunning()) return;
  const StreamRef ref = SelectedStreamRef(model_);
  if (FindStream(model_, ref).stream == nullptr) return;
  extract_ref_ = ref;
  extract_progress_->iFrameMaximum.store(0);
  extract_progress_->iFrameUpdate.store(0);
  progress_import_->SetValue(0);
  progress_import_->SetVisible(true);
  progress_text_->SetText("Sample Extraction...");
  progress_text_->SetVisible(true);
  timer2_->SetMode(ui::Timer::Mode::Multiple);
  extract_task_->OnRun = [this, ref](ui::Task& task) { TaskExtractSample_Run(task, ref); };
  extract_task_->Start();
}

void KtrParser::TaskExtractSample_Run(ui::Task& task, StreamRef ref) {
  const StreamPlace place = FindStream(model_, ref);
  if (place.stream == nullptr) return;
  extract_progress_->Worker = &task;
  ExtractStreamSamples(model_.Frames, place.device->Address, *place.stream, *extract_progress_);
}

bool KtrParser::JoinSampleExtraction() {
  if (SampleExtractionRunning()) {
    extract_task_->Kill();
    extract_task_->Join();
  }
  if (!timer2_ || timer2_->GetMode() == ui::Timer::Mode::Off) return false;
  timer2_->SetMode(ui::Timer::Mode::Off);
  return true;
}

void KtrParser::Timer2_Action() {
  model_.iFrameMaximum = extract_progress_->iFrameMaximum.load();
  model_.iFrameUpdate = extract_progress_->iFrameUpdate.load();
  progress_import_->SetMaximum(static_cast<int>(model_.iFrameMaximum));
  progress_import_->SetValue(static_cast<int>(model_.iFrameUpdate));
  if (SampleExtractionRunning()) return;

  progress_import_->SetVisible(false);
  progress_text_->SetVisible(false);
  timer2_->SetMode(ui::Timer::Mode::Off);
  model_.iStreamLane = extract_progress_->iStreamLane.load();
  // The stream that was extracted, not whatever is selected by now.
  const StreamPlace place = FindStream(model_, extract_ref_);
  if (place.stream != nullptr && (place.stream->flgPDM != 0 || place.stream->flgPCM != 0)) {
    model_.flgShowDataStream = 1;
    ShowDataStreamView(*this, extract_ref_);
    return;
  }
  // A viewer that is still open on an earlier stream keeps its flag.
  model_.flgShowDataStream = DataStreamViewOpen() ? 1 : 0;
  ui::MsgBox(place.stream != nullptr ? ExtractionFailureText(model_.Frames, *place.stream)
                                     : std::string("An error happened during the sample extraction"));
}

}  // namespace plomar::viewers
