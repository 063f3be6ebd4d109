/* Instrument driver of the T5150 Quad 8-Bit Digital I/O module: 43 C entry points with VISA
 * types, listed with their parameters in tqt5150_entry_points.h. Every function but tqt5150_init
 * takes the session that tqt5150_init opened and returns a VISA status: 0 or positive = success,
 * negative = error.
 *
 * The driver loads the VISA library at run time: the file SFP_VISA_LIBRARY names, else the
 * system's libvisa.so. With automatic error detection on (tqt5150_errorQueryDetect), every call
 * that talks to the module also reads the module's status byte in the same exchange and returns
 * TQT5150_ERROR_INSTR_QUEUE when the module's error queue holds errors; the errors stay queued
 * for tqt5150_error_query. */
#ifndef SFP_DRIVER_TQT5150_H
#define SFP_DRIVER_TQT5150_H

#include "driver/tqt5150_entry_points.h"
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

/* The entry points, declared from their list: SFP_VISA_EXPORT ViStatus tqt5150_<name>(...). */
#define TQT5150_DECLARE(ret, name, params, member) SFP_VISA_EXPORT ret tqt5150_##name params;
TQT5150_ENTRY_POINTS(TQT5150_DECLARE)
#undef TQT5150_DECLARE

/* Types of the entry points, for binding them by name: tqt5150_<name>_t. */
#define TQT5150_TYPEDEF(ret, name, params, member) typedef ret(*tqt5150_##name##_t) params;
TQT5150_ENTRY_POINTS(TQT5150_TYPEDEF)
#undef TQT5150_TYPEDEF

/* Types shared by entry points of one signature. */
typedef ViStatus (*tqt5150_session_t)(ViSession); /* close, dcl, reset, traceDelAll */
typedef ViStatus (*tqt5150_meas16_Q_t)(ViSession, ViInt16, ViPInt16); /* measByte_Q, measWord_Q */
typedef ViStatus (*tqt5150_sour16_t)(ViSession, ViInt16, ViInt16);    /* sourByte, sourWord */
typedef ViStatus (*tqt5150_traceTransfer_t)(ViSession, ViInt16,
                                            ViConstString); /* the ten ...Trace */

#ifdef __cplusplus
}
#endif

#endif
