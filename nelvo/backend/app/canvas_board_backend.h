#pragma once
// The canvas's back end on the capture unit: the board thread and the two
// trigger threads, started with the canvas and joined when it goes.
#include <memory>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/session/trigger_thread.h"

namespace nelvo::canvas {

class BoardBackend : public Backend {
 public:
  // Binds the unit library of the board layer (QVO_UNIT_LIBRARY or the
  // simulated unit beside the program).
  BoardBackend();
  explicit BoardBackend(std::unique_ptr<BoardThread> thread);
  ~BoardBackend() override;

  void Start() override;
  void Stop() override;
  void RequestConfig() override;
  void StartRecording() override;
  void StartLiveView() override;
  int StopRecording() override;
  bool RecordingStoppedUnder() override;
  void StopLiveView() override;
  void PostFileJob(int job, const std::string& path) override;
  BoardThread* board_thread() override { return thread_.get(); }
  // The number of trigger threads running (0 or 2).
  int trigger_threads() const { return (trigger1_ ? 1 : 0) + (trigger2_ ? 1 : 0); }

  int ActivityState() override;
  int ProgressPercent() override;
  void SetProgressPercent(int value) override;
  int SubProgressPercent() override { return -1; }
  std::string BoardStatusText() override;
  std::string TriggerStatusText() override;
  uint32_t BusClockMeasured() override;
  bool NewLiveData() override;
  void ClearNewLiveData() override;
  int LastLiveMessageId() override;
  bool GeneratorPlaying() override;
  bool GeneratorStopped() override;
  void ClearGeneratorFlags() override;
  bool ClockStopped() override;
  uint32_t ClockStops() override;
  int AutoRestart() override;
  int AutoRestartCount() override;
  void SetAutoRestartCount(int value) override;
  void RequestRestartClock() override;
  bool TakeHardwareConfigChanged() override;
  bool BoardIsOpen() override;
  bool TakeBoardOpenedOk() override;
  uint32_t BusStatusWord() override;
  int DeviceCount() override;
  void RequestOpen() override;
  uint64_t FullReadIdx() override;
  int64_t RecordStartTime() override;
  bool TriggerSeen() override;

 private:
  std::unique_ptr<BoardThread> thread_;
  // Made with each start: a trigger thread runs once; destroying it joins it.
  std::unique_ptr<TriggerThread> trigger1_;
  std::unique_ptr<TriggerThread> trigger2_;
  bool started_ = false;
};

std::unique_ptr<Backend> MakeBoardBackend();

}  // namespace nelvo::canvas
