#pragma once

#include "driver/tqt5150.h"
#include "instrument/shared_library.h"

// The 43 entry points of the module's driver library, as function pointers with the VISA C
// types. A member is null when the library does not export that name. Which member holds which
// entry point is the last column of TQT5150_ENTRY_POINTS; binding, completeness and the names
// in the driver-call log are expanded from that list, and the checks below the struct fail the
// build when a member has no row.
struct SDriverEntryPoints {
    tqt5150_init_t init = nullptr;
    tqt5150_timeOut_t timeOut = nullptr;
    tqt5150_errorQueryDetect_t errorQueryDetect = nullptr;
    tqt5150_session_t close = nullptr;
    tqt5150_session_t dcl = nullptr;
    tqt5150_session_t reset = nullptr;
    tqt5150_session_t traceDelAll = nullptr;
    tqt5150_self_test_t selfTest = nullptr;
    tqt5150_error_query_t errorQuery = nullptr;
    tqt5150_readStatusByte_Q_t readStatusByte = nullptr;
    tqt5150_cmd_t cmd = nullptr;
    tqt5150_cmdInt_t cmdInt = nullptr;
    tqt5150_cmdReal_t cmdReal = nullptr;
    tqt5150_cmdInt16_Q_t cmdInt16Q = nullptr;
    tqt5150_cmdInt32_Q_t cmdInt32Q = nullptr;
    tqt5150_cmdReal64_Q_t cmdReal64Q = nullptr;
    tqt5150_cmdString_Q_t cmdStringQ = nullptr;
    tqt5150_meas16_Q_t measByteQ = nullptr;
    tqt5150_meas16_Q_t measWordQ = nullptr;
    tqt5150_measLword_Q_t measLwordQ = nullptr;
    tqt5150_measLw64_Q_t measLw64Q = nullptr;
    tqt5150_measLw96_Q_t measLw96Q = nullptr;
    tqt5150_sour16_t sourByte = nullptr;
    tqt5150_sour16_t sourWord = nullptr;
    tqt5150_sourLword_t sourLword = nullptr;
    tqt5150_sourLw64_t sourLw64 = nullptr;
    tqt5150_sourLw96_t sourLw96 = nullptr;
    tqt5150_traceDef_t traceDef = nullptr;
    tqt5150_traceDef_Q_t traceDefQ = nullptr;
    tqt5150_traceDel_t traceDel = nullptr;
    tqt5150_traceCat_Q_t traceCatQ = nullptr;
    tqt5150_traceData_t traceData = nullptr;
    tqt5150_traceData_Q_t traceDataQ = nullptr;
    // Indexed by width: 0 BYTE, 1 WORD, 2 LWOR, 3 LW64, 4 LW96.
    tqt5150_traceTransfer_t measTrace[5] = {};
    tqt5150_traceTransfer_t sourTrace[5] = {};
};

// The number of entry points in the list.
#define SFP_COUNT_ENTRY_POINT(ret, name, params, member) +1
inline constexpr int kDriverEntryPointCount = 0 TQT5150_ENTRY_POINTS(SFP_COUNT_ENTRY_POINT);
#undef SFP_COUNT_ENTRY_POINT
// Every member is an entry point of the list (each row's member is checked where it is bound).
static_assert(sizeof(SDriverEntryPoints) == kDriverEntryPointCount * sizeof(tqt5150_init_t),
              "SDriverEntryPoints and TQT5150_ENTRY_POINTS differ");

// The loaded driver library and its entry points, bound by name when it is constructed. It
// owns the library: the entry points stay valid for the object's lifetime and the library is
// unloaded when the object goes.
class CDriverLibrary {
public:
    // Takes over the loaded library and binds every entry point.
    explicit CDriverLibrary(CSharedLibrary library);
    // Entry points supplied directly, with no library behind them.
    explicit CDriverLibrary(const SDriverEntryPoints& entries);
    ~CDriverLibrary();
    CDriverLibrary(const CDriverLibrary&) = delete;
    CDriverLibrary& operator=(const CDriverLibrary&) = delete;

    // True when all 43 entry points are bound.
    bool IsComplete() const;
    const SDriverEntryPoints& Entries() const { return m_entries; }
    const CSharedLibrary& Library() const { return m_library; }

    // Width index of the trace transfer tables: 2 -> 1, 4 -> 2, 8 -> 3, 12 -> 4, else 0.
    static int WidthIndex(int width);

private:
    void Bind();

    CSharedLibrary m_library;
    SDriverEntryPoints m_entries;
};
