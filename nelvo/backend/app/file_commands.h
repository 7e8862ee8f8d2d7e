#pragma once
// What the main window's file commands decide without a window: the name a
// save writes, the refusal of saving live data, and the text of the error
// list.
#include <filesystem>
#include <string>

namespace nelvo {

struct DecoderStatistics;

// The target of a save: `extension` (".ktr", ".vsf", ".sdp") is appended
// when the chosen name does not contain it anywhere.
std::filesystem::path SaveTargetName(const std::filesystem::path& chosen, const std::string& extension);

// Modes in which the view shows live data, which is no trace to save.
bool ShowsLiveData(int analyzerMode);

// The "List of Errors" text: the error counters of the decoded trace.
std::string ErrorListText(const DecoderStatistics& stats);

// Where the viewer-file import writes the trace it then opens.
std::filesystem::path ViewerImportTrace();

}  // namespace nelvo
