#pragma once
// The frame's bound import commands without a menu entry: the raw signal
// data of the tmp folder and the library files.
#include <filesystem>

#include "nelvo/gui/frame/menu_ids.h"

class MyTopLabels;

namespace nelvo::gui {

class FrameHost;

// Binds the signal-data import and the library import on the frame; the
// strip shows the import's mode.
void BindImportCommands(FrameHost& frame, MyTopLabels* strip);

// Queues the conversion and decode of a raw signal capture; the user is
// told when the file is missing or the analyzer is busy. True when queued.
bool ImportSignalData(FrameHost& frame, MyTopLabels* strip, const std::filesystem::path& raw);

}  // namespace nelvo::gui
