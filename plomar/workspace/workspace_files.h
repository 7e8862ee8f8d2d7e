#pragma once
// The script builder's workspace files: the automator definition file, the
// support-file settings and where fixed files live. The automator table and
// folders are Module1 globals; the flags and support files belong to the main
// window and are passed in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "plomar/generation/automator_definition.h"

namespace plomar::workspace {

inline constexpr std::string_view kAutomatorFile = "PLMSW_Automator.txt";
inline constexpr std::string_view kConfigFile = "PLMSW_Config.txt";
inline constexpr std::string_view kOpenRecentFile = "PLM_OpenRecent.txt";
inline constexpr std::string_view kUserMessagesFile = "qvo.msg";

// The folder that holds the program; fixed files fall back to it when their
// folder below the base folder is missing. Defaults to the working folder.
void SetProgramFolder(const std::filesystem::path& folder);
std::filesystem::path ProgramFolder();

// The pictures' folder beside the executable: its file name without the first
// ".exe" (any letter case), then " Resources".
std::filesystem::path ResourcesFolder(const std::filesystem::path& executable);

// What start-up needs below the base folder before the window opens: the
// command files and fixed files live in <base>/tmp. False when it cannot be
// made.
bool PrepareBaseFolder();

// <base>/<folder>/<name> when <base>/<folder> is a folder, else the file of
// that name in the program's folder. Decided afresh on every call.
std::filesystem::path LocateFixedFile(std::string_view name, std::string_view folder = "tmp");

// The automator definition file belongs to the automator.
using generation::AutomatorOptions;
using generation::FileDefinitionLoad;
using generation::FileDefinitionSave;
using generation::kAutomatorFileLines;
using generation::kAutomatorRows;
using generation::SetDefaultAutomatorTable;

// The main window's support files; "none" is an empty optional.
struct SupportFiles {
  int64_t flgFileReload = 0;
  std::optional<std::filesystem::path> fileUserMsg;
  std::optional<std::filesystem::path> fileI2CScript;
  std::optional<std::filesystem::path> fileUserDLL;
  std::optional<std::filesystem::path> fileUserRegister;
};

// Start-up: the located automator file, or the default table when it is missing.
void ReadAutomatorAtStartup(AutomatorOptions& options);
// Start-up: the flag and, when it is 1, the four support files.
void ReadSupportFileSettings(SupportFiles& files);
// Closing: the five lines, written atomically; false when the file could not
// be written (the old one is kept).
bool WriteSupportFileSettings(const SupportFiles& files);

}  // namespace plomar::workspace
