/* Instrument driver of the T5150 Quad 8-Bit Digital I/O module: 43 C entry points with VISA
 * types. Every function but tqt5150_init takes the session that tqt5150_init opened and returns
 * a VISA status: 0 or positive = success, negative = error.
 *
 * The driver loads the VISA library at run time: the file SFP_VISA_LIBRARY names, else the
 * system's libvisa.so. With automatic error detection on (tqt5150_errorQueryDetect), every call
 * that talks to the module also reads the module's status byte in the same exchange and returns
 * TQT5150_ERROR_INSTR_QUEUE when the module's error queue holds errors; the errors stay queued
 * for tqt5150_error_query. */
#ifndef SFP_DRIVER_TQT5150_H
#define SFP_DRIVER_TQT5150_H

#include "visa/visa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Driver statuses beyond the VISA library's own. */
#ifndef VI_ERROR_PARAMETER1
#define VI_ERROR_PARAMETER1 ((ViStatus)0xBFFC0001UL)
#define VI_ERROR_PARAMETER2 ((ViStatus)0xBFFC0002UL)
#define VI_ERROR_PARAMETER3 ((ViStatus)0xBFFC0003UL)
#define VI_ERROR_PARAMETER4 ((ViStatus)0xBFFC0004UL)
#define VI_ERROR_PARAMETER5 ((ViStatus)0xBFFC0005UL)
#define VI_ERROR_FAIL_ID_QUERY ((ViStatus)0xBFFC0011UL)
#define VI_ERROR_INV_RESPONSE ((ViStatus)0xBFFC0012UL)
#endif
/* The module reports errors in its error queue (automatic error detection). */
#define TQT5150_ERROR_INSTR_QUEUE ((ViStatus)0xBFFC0D07UL)

/* The start of the module's identification reply. */
#define TQT5150_IDN_PREFIX "TALMERE-QUINTON,T5150"
/* Longest trace data block, and the size of the catalogue and message buffers. */
#define TQT5150_MAX_TRACE_SIZE 32000
#define TQT5150_TEXT_BUFFER 256

SFP_VISA_EXPORT ViStatus tqt5150_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                                      ViPSession vi);
SFP_VISA_EXPORT ViStatus tqt5150_timeOut(ViSession vi, ViInt32 milliseconds);
SFP_VISA_EXPORT ViStatus tqt5150_errorQueryDetect(ViSession vi, ViBoolean on);
SFP_VISA_EXPORT ViStatus tqt5150_close(ViSession vi);
SFP_VISA_EXPORT ViStatus tqt5150_dcl(ViSession vi);
SFP_VISA_EXPORT ViStatus tqt5150_reset(ViSession vi);
SFP_VISA_EXPORT ViStatus tqt5150_traceDelAll(ViSession vi);
/* message: at least TQT5150_TEXT_BUFFER characters. */
SFP_VISA_EXPORT ViStatus tqt5150_self_test(ViSession vi, ViPInt16 code, ViChar message[]);
SFP_VISA_EXPORT ViStatus tqt5150_error_query(ViSession vi, ViPInt32 code, ViChar message[]);
SFP_VISA_EXPORT ViStatus tqt5150_readStatusByte_Q(ViSession vi, ViPInt16 statusByte);

/* Commands and queries of the module's command set. tqt5150_cmdInt and tqt5150_cmdReal append
 * the value after one blank (none is added when the command already ends with one). */
SFP_VISA_EXPORT ViStatus tqt5150_cmd(ViSession vi, ViConstString command);
SFP_VISA_EXPORT ViStatus tqt5150_cmdInt(ViSession vi, ViConstString command, ViInt32 value);
SFP_VISA_EXPORT ViStatus tqt5150_cmdReal(ViSession vi, ViConstString command, ViReal64 value);
SFP_VISA_EXPORT ViStatus tqt5150_cmdInt16_Q(ViSession vi, ViConstString query, ViPInt16 value);
SFP_VISA_EXPORT ViStatus tqt5150_cmdInt32_Q(ViSession vi, ViConstString query, ViPInt32 value);
SFP_VISA_EXPORT ViStatus tqt5150_cmdReal64_Q(ViSession vi, ViConstString query, ViPReal64 value);
/* reply: bufferSize characters, NUL-terminated, without the reply's line feed. */
SFP_VISA_EXPORT ViStatus tqt5150_cmdString_Q(ViSession vi, ViConstString query, ViInt32 bufferSize,
                                             ViChar reply[]);

/* Port data; the group of the width starts at port (0..11), port holding the most significant
 * byte. */
SFP_VISA_EXPORT ViStatus tqt5150_measByte_Q(ViSession vi, ViInt16 port, ViPInt16 value);
SFP_VISA_EXPORT ViStatus tqt5150_measWord_Q(ViSession vi, ViInt16 port, ViPInt16 value);
SFP_VISA_EXPORT ViStatus tqt5150_measLword_Q(ViSession vi, ViInt16 port, ViPInt32 value);
SFP_VISA_EXPORT ViStatus tqt5150_measLw64_Q(ViSession vi, ViInt16 port, ViPInt32 high, ViPInt32 low);
SFP_VISA_EXPORT ViStatus tqt5150_measLw96_Q(ViSession vi, ViInt16 port, ViPInt32 bits95to64,
                                            ViPInt32 bits63to32, ViPInt32 bits31to0);
SFP_VISA_EXPORT ViStatus tqt5150_sourByte(ViSession vi, ViInt16 port, ViInt16 value);
SFP_VISA_EXPORT ViStatus tqt5150_sourWord(ViSession vi, ViInt16 port, ViInt16 value);
SFP_VISA_EXPORT ViStatus tqt5150_sourLword(ViSession vi, ViInt16 port, ViInt32 value);
SFP_VISA_EXPORT ViStatus tqt5150_sourLw64(ViSession vi, ViInt16 port, ViInt32 high, ViInt32 low);
SFP_VISA_EXPORT ViStatus tqt5150_sourLw96(ViSession vi, ViInt16 port, ViInt32 bits95to64,
                                          ViInt32 bits63to32, ViInt32 bits31to0);

/* Trace memory. A name holding a double quote or a control character is refused with
 * VI_ERROR_PARAMETER2 and never sent. */
SFP_VISA_EXPORT ViStatus tqt5150_traceDef(ViSession vi, ViConstString name, ViInt32 size, ViInt16 fill);
SFP_VISA_EXPORT ViStatus tqt5150_traceDef_Q(ViSession vi, ViConstString name, ViPInt32 size);
SFP_VISA_EXPORT ViStatus tqt5150_traceDel(ViSession vi, ViConstString name);
/* catalog: TQT5150_TEXT_BUFFER characters; the quoted names separated by commas, "" when none. */
SFP_VISA_EXPORT ViStatus tqt5150_traceCat_Q(ViSession vi, ViChar catalog[]);
SFP_VISA_EXPORT ViStatus tqt5150_traceData(ViSession vi, ViConstString name, ViInt32 size, ViConstBuf data);
/* Fills data (size bytes) only when the module's trace has exactly that size; otherwise
 * VI_ERROR_INV_RESPONSE and data is left as it was. */
SFP_VISA_EXPORT ViStatus tqt5150_traceData_Q(ViSession vi, ViConstString name, ViInt32 size, ViBuf data);

/* Play a trace out of a port group (sour...) or record the group into a trace (meas...). */
SFP_VISA_EXPORT ViStatus tqt5150_measByteTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_measWordTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_measLwordTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_measLw64Trace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_measLw96Trace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_sourByteTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_sourWordTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_sourLwordTrace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_sourLw64Trace(ViSession vi, ViInt16 port, ViConstString name);
SFP_VISA_EXPORT ViStatus tqt5150_sourLw96Trace(ViSession vi, ViInt16 port, ViConstString name);

/* Types of the entry points, for binding them by name. */
typedef ViStatus (*tqt5150_init_t)(ViConstRsrc, ViBoolean, ViBoolean, ViPSession);
typedef ViStatus (*tqt5150_timeOut_t)(ViSession, ViInt32);
typedef ViStatus (*tqt5150_errorQueryDetect_t)(ViSession, ViBoolean);
typedef ViStatus (*tqt5150_session_t)(ViSession); /* close, dcl, reset, traceDelAll */
typedef ViStatus (*tqt5150_self_test_t)(ViSession, ViPInt16, ViChar*);
typedef ViStatus (*tqt5150_error_query_t)(ViSession, ViPInt32, ViChar*);
typedef ViStatus (*tqt5150_readStatusByte_Q_t)(ViSession, ViPInt16);
typedef ViStatus (*tqt5150_cmd_t)(ViSession, ViConstString);
typedef ViStatus (*tqt5150_cmdInt_t)(ViSession, ViConstString, ViInt32);
typedef ViStatus (*tqt5150_cmdReal_t)(ViSession, ViConstString, ViReal64);
typedef ViStatus (*tqt5150_cmdInt16_Q_t)(ViSession, ViConstString, ViPInt16);
typedef ViStatus (*tqt5150_cmdInt32_Q_t)(ViSession, ViConstString, ViPInt32);
typedef ViStatus (*tqt5150_cmdReal64_Q_t)(ViSession, ViConstString, ViPReal64);
typedef ViStatus (*tqt5150_cmdString_Q_t)(ViSession, ViConstString, ViInt32, ViChar*);
typedef ViStatus (*tqt5150_meas16_Q_t)(ViSession, ViInt16, ViPInt16); /* measByte_Q, measWord_Q */
typedef ViStatus (*tqt5150_measLword_Q_t)(ViSession, ViInt16, ViPInt32);
typedef ViStatus (*tqt5150_measLw64_Q_t)(ViSession, ViInt16, ViPInt32, ViPInt32);
typedef ViStatus (*tqt5150_measLw96_Q_t)(ViSession, ViInt16, ViPInt32, ViPInt32, ViPInt32);
typedef ViStatus (*tqt5150_sour16_t)(ViSession, ViInt16, ViInt16); /* sourByte, sourWord */
typedef ViStatus (*tqt5150_sourLword_t)(ViSession, ViInt16, ViInt32);
typedef ViStatus (*tqt5150_sourLw64_t)(ViSession, ViInt16, ViInt32, ViInt32);
typedef ViStatus (*tqt5150_sourLw96_t)(ViSession, ViInt16, ViInt32, ViInt32, ViInt32);
typedef ViStatus (*tqt5150_traceDef_t)(ViSession, ViConstString, ViInt32, ViInt16);
typedef ViStatus (*tqt5150_traceDef_Q_t)(ViSession, ViConstString, ViPInt32);
typedef ViStatus (*tqt5150_traceDel_t)(ViSession, ViConstString);
typedef ViStatus (*tqt5150_traceCat_Q_t)(ViSession, ViChar*);
typedef ViStatus (*tqt5150_traceData_t)(ViSession, ViConstString, ViInt32, ViConstBuf);
typedef ViStatus (*tqt5150_traceData_Q_t)(ViSession, ViConstString, ViInt32, ViBuf);
typedef ViStatus (*tqt5150_traceTransfer_t)(ViSession, ViInt16, ViConstString); /* the ten ...Trace */

#ifdef __cplusplus
}
#endif

#endif
