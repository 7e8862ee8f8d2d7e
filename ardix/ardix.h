/* Ardix: drives the Nelvo analyzer through its command files.
 *
 * Every function except QvoZiravOvorGetDLLVersion and
 * QvoZiravOvorRetrieveDataChannelHistory writes one command line to
 * <base>/tmp/__cmd.txt and blocks until the analyzer answers (at least
 * 400 ms). All callers share that one command file, so calls from several
 * threads or programs are served one at a time, in the order they were made:
 * each takes its turn on <base>/tmp/__cmd.lock (as the script builder does)
 * and so also waits for the calls made before it. A call that does not get
 * its turn within ten minutes returns ARDIX_ERR_BUSY. A program that writes
 * the command files itself should hold that lock across its exchange.
 * Call QvoZiravOvorOpen first.
 *
 * Results: the analyzer's own result passed through (0 done, -1 no board,
 * -2 command not served, -4 no file, ...), or one of the library's codes
 * below. Texts are 8-bit and zero-terminated.
 */
#ifndef ARDIX_ARDIX_H
#define ARDIX_ARDIX_H

#include <stdint.h>

#if defined(_WIN32)
#define ARDIX_API __declspec(dllexport)
#define ARDIX_CALL __stdcall
#else
#define ARDIX_API __attribute__((visibility("default")))
#define ARDIX_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The command was not written: the command file cannot be created, a pointer
 * argument is null, a text argument holds a comma or a line break, or the
 * line is longer than the analyzer reads. */
#define ARDIX_ERR_COMMAND (-3)
/* No answer (or a reply or history file missing, empty or incomplete). */
#define ARDIX_ERR_NO_ANSWER (-4)
/* The analyzer is busy with another command. */
#define ARDIX_ERR_BUSY (-8)
/* The data-channel history is exhausted or was never requested. */
#define ARDIX_ERR_HISTORY_END (-12)

/* Longest command line the analyzer reads, in characters. */
#define ARDIX_MAX_LINE 511

ARDIX_API int32_t ARDIX_CALL QvoZiravOvorOpen(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorClose(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetSWVersion(void);
/* 257, without touching any file. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetDLLVersion(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetHWid(void);

ARDIX_API int32_t ARDIX_CALL QvoKestrixStartRecordFull(void);
ARDIX_API int32_t ARDIX_CALL QvoKestrixStopRecordFull(void);
ARDIX_API int32_t ARDIX_CALL QvoKestrixStartRecordMessages(void);
ARDIX_API int32_t ARDIX_CALL QvoKestrixStopRecordMessages(void);
ARDIX_API int32_t ARDIX_CALL QvoKestrixPollLiveViewMessageCounter(void);
/* buffer: at least 16 bytes. */
ARDIX_API int32_t ARDIX_CALL QvoKestrixGetLiveViewMessage(char* buffer);

ARDIX_API int32_t ARDIX_CALL QvoZiravOvorSaveAsKTR(const char* path);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorOpenKTR(const char* path);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorImportVcd(const char* vcd_path, const char* data_id,
                                                   const char* clock_id);
/* kind 0 message CSV, 1 control-word CSV, 2 HTML; device_mask 0xFFFF = all
 * devices; message_types bits 1 ping, 2 write, 4 read. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorExportMsg(int32_t kind, int32_t first_frame,
                                                   int32_t last_frame, int32_t all_frames,
                                                   int32_t device_mask, int32_t message_types,
                                                   const char* path);
/* kind_offset 0-3 CSV variants, 4 binary; data_port = device * 15 + port;
 * channel 0 = all, else 1-based. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorExportData(int32_t kind_offset, int32_t first_frame,
                                                    int32_t last_frame, int32_t all_frames,
                                                    int32_t data_port, int32_t channel,
                                                    const char* path);

ARDIX_API int32_t ARDIX_CALL QvoZiravOvorTrafficGeneratorLoadTG(const char* path);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorTrafficGeneratorLoadXML(const char* path);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorTrafficGeneratorPlay(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorTrafficGeneratorStop(void);

/* Signal level, trigger level, bus hold, auxiliary clock (Hz), external clock
 * source, clock output select, 50-ohm clock input, bypass, external clock
 * level. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorHWSetConfig(int32_t signal_level, int32_t trigger_level,
                                                     int32_t bus_hold, int32_t aux_clock_hz,
                                                     int32_t ext_clock_source,
                                                     int32_t clock_out_select,
                                                     int32_t clock_in_50ohm, int32_t bypass,
                                                     int32_t ext_clock_level);
/* The same nine values, in the same order. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorHWGetConfig(int32_t* signal_level, int32_t* trigger_level,
                                                     int32_t* bus_hold, int32_t* aux_clock_hz,
                                                     int32_t* ext_clock_source,
                                                     int32_t* clock_out_select,
                                                     int32_t* clock_in_50ohm, int32_t* bypass,
                                                     int32_t* ext_clock_level);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorHWIsConnected(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetActionStatus(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetStatus(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorHWReset(void);

/* buffer: at least 256 bytes. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorReportAllActiveDataChannels(char* buffer);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetDataChannelHistory(int32_t channel);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetAllDataChannelsHistory(void);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetDataChannelHistory2CSV(int32_t channel, const char* path);
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorGetAllDataChannelsHistory2CSV(const char* path);
/* Next 56-byte record of tmp/datahistorylog.bin; record: at least 56 bytes. */
ARDIX_API int32_t ARDIX_CALL QvoZiravOvorRetrieveDataChannelHistory(char* record);

#ifdef __cplusplus
}
#endif

#endif /* ARDIX_ARDIX_H */
