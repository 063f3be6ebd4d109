/* The driver's entry points, listed once. Everything that names them is expanded from this list:
 * the declarations and function types in tqt5150.h, the program's binding by name
 * (instrument/driver_library), the names in the driver-call log (instrument/io_trace.cpp), the
 * stand-in driver of the start-up tests and the tests' own loader. Adding an entry point is one
 * row here and its definition in tqt5150.cpp.
 *
 * X(return type, name without the tqt5150_ prefix, parameter list, member)
 *
 * `member` is where the program's binding (SDriverEntryPoints) keeps the function; C users
 * ignore it. Every function but tqt5150_init takes the session that tqt5150_init opened and
 * returns a VISA status: 0 or positive = success, negative = error. Expand it after including
 * visa/visa.h. */
#ifndef SFP_DRIVER_TQT5150_ENTRY_POINTS_H
#define SFP_DRIVER_TQT5150_ENTRY_POINTS_H

/* clang-format off */
#define TQT5150_ENTRY_POINTS(X)                                                                    \
    X(ViStatus, init, (ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,               \
                       ViPSession vi), init)                                                      \
    X(ViStatus, timeOut, (ViSession vi, ViInt32 milliseconds), timeOut)                            \
    X(ViStatus, errorQueryDetect, (ViSession vi, ViBoolean on), errorQueryDetect)                  \
    X(ViStatus, close, (ViSession vi), close)                                                      \
    X(ViStatus, dcl, (ViSession vi), dcl)                                                          \
    X(ViStatus, reset, (ViSession vi), reset)                                                      \
    X(ViStatus, traceDelAll, (ViSession vi), traceDelAll)                                          \
    /* message: at least TQT5150_TEXT_BUFFER characters. */                                        \
    X(ViStatus, self_test, (ViSession vi, ViPInt16 code, ViChar message[]), selfTest)              \
    X(ViStatus, error_query, (ViSession vi, ViPInt32 code, ViChar message[]), errorQuery)          \
    X(ViStatus, readStatusByte_Q, (ViSession vi, ViPInt16 statusByte), readStatusByte)             \
    /* Commands and queries of the module's command set. cmdInt and cmdReal append the value       \
     * after one blank (none is added when the command already ends with one). */                  \
    X(ViStatus, cmd, (ViSession vi, ViConstString command), cmd)                                   \
    X(ViStatus, cmdInt, (ViSession vi, ViConstString command, ViInt32 value), cmdInt)              \
    X(ViStatus, cmdReal, (ViSession vi, ViConstString command, ViReal64 value), cmdReal)           \
    X(ViStatus, cmdInt16_Q, (ViSession vi, ViConstString query, ViPInt16 value), cmdInt16Q)        \
    X(ViStatus, cmdInt32_Q, (ViSession vi, ViConstString query, ViPInt32 value), cmdInt32Q)        \
    X(ViStatus, cmdReal64_Q, (ViSession vi, ViConstString query, ViPReal64 value), cmdReal64Q)     \
    /* reply: bufferSize characters, NUL-terminated, without the reply's line feed. */             \
    X(ViStatus, cmdString_Q, (ViSession vi, ViConstString query, ViInt32 bufferSize,               \
                              ViChar reply[]), cmdStringQ)                                         \
    /* Port data; the group of the width starts at port (0..11), port holding the most             \
     * significant byte. */                                                                        \
    X(ViStatus, measByte_Q, (ViSession vi, ViInt16 port, ViPInt16 value), measByteQ)               \
    X(ViStatus, measWord_Q, (ViSession vi, ViInt16 port, ViPInt16 value), measWordQ)               \
    X(ViStatus, measLword_Q, (ViSession vi, ViInt16 port, ViPInt32 value), measLwordQ)             \
    X(ViStatus, measLw64_Q, (ViSession vi, ViInt16 port, ViPInt32 high, ViPInt32 low), measLw64Q)  \
    X(ViStatus, measLw96_Q, (ViSession vi, ViInt16 port, ViPInt32 bits95to64,                      \
                             ViPInt32 bits63to32, ViPInt32 bits31to0), measLw96Q)                  \
    X(ViStatus, sourByte, (ViSession vi, ViInt16 port, ViInt16 value), sourByte)                   \
    X(ViStatus, sourWord, (ViSession vi, ViInt16 port, ViInt16 value), sourWord)                   \
    X(ViStatus, sourLword, (ViSession vi, ViInt16 port, ViInt32 value), sourLword)                 \
    X(ViStatus, sourLw64, (ViSession vi, ViInt16 port, ViInt32 high, ViInt32 low), sourLw64)       \
    X(ViStatus, sourLw96, (ViSession vi, ViInt16 port, ViInt32 bits95to64, ViInt32 bits63to32,     \
                           ViInt32 bits31to0), sourLw96)                                           \
    /* Trace memory. A name holding a double quote or a control character is refused with          \
     * VI_ERROR_PARAMETER2 and never sent. */                                                      \
    X(ViStatus, traceDef, (ViSession vi, ViConstString name, ViInt32 size, ViInt16 fill), traceDef) \
    X(ViStatus, traceDef_Q, (ViSession vi, ViConstString name, ViPInt32 size), traceDefQ)          \
    X(ViStatus, traceDel, (ViSession vi, ViConstString name), traceDel)                            \
    /* catalog: TQT5150_TEXT_BUFFER characters; the quoted names separated by commas, "" when      \
     * none. */                                                                                    \
    X(ViStatus, traceCat_Q, (ViSession vi, ViChar catalog[]), traceCatQ)                           \
    X(ViStatus, traceData, (ViSession vi, ViConstString name, ViInt32 size, ViConstBuf data),      \
      traceData)                                                                                   \
    /* Fills data (size bytes) only when the module's trace has exactly that size; otherwise       \
     * VI_ERROR_INV_RESPONSE and data is left as it was. */                                        \
    X(ViStatus, traceData_Q, (ViSession vi, ViConstString name, ViInt32 size, ViBuf data),         \
      traceDataQ)                                                                                  \
    /* Play a trace out of a port group (sour...) or record the group into a trace (meas...).      \
     * The binding keeps them in tables indexed by width: 0 BYTE, 1 WORD, 2 LWOR, 3 LW64,          \
     * 4 LW96. */                                                                                  \
    X(ViStatus, measByteTrace, (ViSession vi, ViInt16 port, ViConstString name), measTrace[0])     \
    X(ViStatus, measWordTrace, (ViSession vi, ViInt16 port, ViConstString name), measTrace[1])     \
    X(ViStatus, measLwordTrace, (ViSession vi, ViInt16 port, ViConstString name), measTrace[2])    \
    X(ViStatus, measLw64Trace, (ViSession vi, ViInt16 port, ViConstString name), measTrace[3])     \
    X(ViStatus, measLw96Trace, (ViSession vi, ViInt16 port, ViConstString name), measTrace[4])     \
    X(ViStatus, sourByteTrace, (ViSession vi, ViInt16 port, ViConstString name), sourTrace[0])     \
    X(ViStatus, sourWordTrace, (ViSession vi, ViInt16 port, ViConstString name), sourTrace[1])     \
    X(ViStatus, sourLwordTrace, (ViSession vi, ViInt16 port, ViConstString name), sourTrace[2])    \
    X(ViStatus, sourLw64Trace, (ViSession vi, ViInt16 port, ViConstString name), sourTrace[3])     \
    X(ViStatus, sourLw96Trace, (ViSession vi, ViInt16 port, ViConstString name), sourTrace[4])
/* clang-format on */

#endif
