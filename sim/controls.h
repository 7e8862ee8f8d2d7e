#pragma once
// Test-only controls of the simulated unit. The programs never call these;
// tests that load the unit by name bind them by name too.
#include <cstdint>

#if defined(_WIN32)
#define QVOSIM_EXPORT __declspec(dllexport)
#else
#define QVOSIM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Power-on state: attached, not configured, real-time clock, controls at rest.
QVOSIM_EXPORT void qvosim_PowerOn();
// Hot-plug.
QVOSIM_EXPORT void qvosim_Attach();
QVOSIM_EXPORT void qvosim_Detach();
// Clock: stepped (tests advance it) or real time.
QVOSIM_EXPORT void qvosim_SetSteppedClock(int stepped);
QVOSIM_EXPORT void qvosim_Step(uint64_t ns);
// As if ns of real time had passed since the unit last looked at its clock.
QVOSIM_EXPORT void qvosim_StepAsRealTime(uint64_t ns);
QVOSIM_EXPORT uint64_t qvosim_Now();
// Faults.
QVOSIM_EXPORT void qvosim_SetBitFileFails(int fails);
QVOSIM_EXPORT void qvosim_SetPicOrigin(char origin, char originAfterGo);
QVOSIM_EXPORT void qvosim_SetPicSilent(int silent);
QVOSIM_EXPORT int qvosim_PicPacketsReceived();
// Settings the PIC holds, in the order of commands 1-4: phy level, bus hold,
// trigger level, function, external clock level, 50 ohm input, clock out
// select, clock source external, bypass, bus clock, aux clock, PLL clock.
QVOSIM_EXPORT void qvosim_PicSettings(uint32_t out[12]);
// Register access log.
QVOSIM_EXPORT void qvosim_SetLogging(int on);
QVOSIM_EXPORT void qvosim_ClearLog();
QVOSIM_EXPORT int qvosim_LogSize();
QVOSIM_EXPORT int qvosim_LogEntry(int index, char* kind, uint32_t* address, uint32_t* value);
// Direct register access, bypassing the register semantics.
QVOSIM_EXPORT uint32_t qvosim_PeekRegister(uint32_t address);
QVOSIM_EXPORT void qvosim_PokeRegister(uint32_t address, uint32_t value);
QVOSIM_EXPORT int qvosim_AllocatedBlocks();
// Frames the grabber has numbered since the unit was reset.
QVOSIM_EXPORT uint64_t qvosim_FramesSeen();
// The next read or write of the register first moves the stepped clock on by
// ns, as if the bus ran while the host was between two accesses.
QVOSIM_EXPORT void qvosim_StepOnAccess(uint32_t address, uint64_t ns);

}  // extern "C"
