#pragma once
// The operation catalogue: one builder per kind of script operation. Each
// appends its operation with its default parameters (and, for a macro, its
// frames) to Messages::EventList, adds its row to the event list and lets the
// insertion step move it behind the selected operation.
#include <cstdint>

namespace plomar::Messages {

// Bus commands.
void F_Write();
void F_Read();
void F_Ping();
void F_UserDef();

// Frame start, loops, reset.
void F_FrameBegin();
void F_LoopBegin();
void F_LoopEnd();
void F_BusReset();

// Streams and comments.
void F_StartStream();
void F_StopStream();
void F_AddComment();

// Plain operations.
void F_SetPDM();
void F_SetSSP();
void F_ClockPause();
void F_BlockBegin();
void F_BlockEnd();
void F_LogBegin();
void F_LogEnd();

// Macros.
void F_SetFrameShape();
void F_DataPortSetup();
void F_DeviceEnumeration();
void F_PrepareChannels();
void F_SendMessage();
void F_SetPageAddress();
void F_PrepareClockStop();
void F_ActivateClockStop();
void F_ChangeClockGear();
void F_ConfigureChannels();
void F_SetPcmoClock();

// Channel contents of the traffic generator (Messages::ChannelContent) and
// their stream-list rows; a non-zero flgPlainRow gives a row without expander.
void F_SetInPort(int64_t flgPlainRow);
void F_SetOutPort(int64_t flgPlainRow);
void F_AddStream();
// Empties the channel contents and their rows and adds the two PDM ports.
void ResetChannelContents();

// The insertion step every builder ends with: moves the last operation and
// its row behind the selected operation row, renumbers the rows, marks the
// script edited and runs the whole-script check when that is on.
void InsertIfSelected();

}  // namespace plomar::Messages
