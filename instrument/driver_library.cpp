#include "instrument/driver_library.h"

#include <utility>

CDriverLibrary::CDriverLibrary(CSharedLibrary library) : m_library(std::move(library)) { Bind(); }

CDriverLibrary::CDriverLibrary(const SDriverEntryPoints& entries) : m_entries(entries) {}

CDriverLibrary::~CDriverLibrary() = default;

int CDriverLibrary::WidthIndex(int width) {
    switch (width) {
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 12: return 4;
        default: return 0;
    }
}

void CDriverLibrary::Bind() {
    const CSharedLibrary& lib = m_library;
    SDriverEntryPoints& e = m_entries;
    e.init = lib.Function<tqt5150_init_t>("tqt5150_init");
    e.timeOut = lib.Function<tqt5150_timeOut_t>("tqt5150_timeOut");
    e.errorQueryDetect = lib.Function<tqt5150_errorQueryDetect_t>("tqt5150_errorQueryDetect");
    e.close = lib.Function<tqt5150_session_t>("tqt5150_close");
    e.dcl = lib.Function<tqt5150_session_t>("tqt5150_dcl");
    e.reset = lib.Function<tqt5150_session_t>("tqt5150_reset");
    e.traceDelAll = lib.Function<tqt5150_session_t>("tqt5150_traceDelAll");
    e.selfTest = lib.Function<tqt5150_self_test_t>("tqt5150_self_test");
    e.errorQuery = lib.Function<tqt5150_error_query_t>("tqt5150_error_query");
    e.readStatusByte = lib.Function<tqt5150_readStatusByte_Q_t>("tqt5150_readStatusByte_Q");
    e.cmd = lib.Function<tqt5150_cmd_t>("tqt5150_cmd");
    e.cmdInt = lib.Function<tqt5150_cmdInt_t>("tqt5150_cmdInt");
    e.cmdReal = lib.Function<tqt5150_cmdReal_t>("tqt5150_cmdReal");
    e.cmdInt16Q = lib.Function<tqt5150_cmdInt16_Q_t>("tqt5150_cmdInt16_Q");
    e.cmdInt32Q = lib.Function<tqt5150_cmdInt32_Q_t>("tqt5150_cmdInt32_Q");
    e.cmdReal64Q = lib.Function<tqt5150_cmdReal64_Q_t>("tqt5150_cmdReal64_Q");
    e.cmdStringQ = lib.Function<tqt5150_cmdString_Q_t>("tqt5150_cmdString_Q");
    e.measByteQ = lib.Function<tqt5150_meas16_Q_t>("tqt5150_measByte_Q");
    e.measWordQ = lib.Function<tqt5150_meas16_Q_t>("tqt5150_measWord_Q");
    e.measLwordQ = lib.Function<tqt5150_measLword_Q_t>("tqt5150_measLword_Q");
    e.measLw64Q = lib.Function<tqt5150_measLw64_Q_t>("tqt5150_measLw64_Q");
    e.measLw96Q = lib.Function<tqt5150_measLw96_Q_t>("tqt5150_measLw96_Q");
    e.sourByte = lib.Function<tqt5150_sour16_t>("tqt5150_sourByte");
    e.sourWord = lib.Function<tqt5150_sour16_t>("tqt5150_sourWord");
    e.sourLword = lib.Function<tqt5150_sourLword_t>("tqt5150_sourLword");
    e.sourLw64 = lib.Function<tqt5150_sourLw64_t>("tqt5150_sourLw64");
    e.sourLw96 = lib.Function<tqt5150_sourLw96_t>("tqt5150_sourLw96");
    e.traceDef = lib.Function<tqt5150_traceDef_t>("tqt5150_traceDef");
    e.traceDefQ = lib.Function<tqt5150_traceDef_Q_t>("tqt5150_traceDef_Q");
    e.traceDel = lib.Function<tqt5150_traceDel_t>("tqt5150_traceDel");
    e.traceCatQ = lib.Function<tqt5150_traceCat_Q_t>("tqt5150_traceCat_Q");
    e.traceData = lib.Function<tqt5150_traceData_t>("tqt5150_traceData");
    e.traceDataQ = lib.Function<tqt5150_traceData_Q_t>("tqt5150_traceData_Q");
    static const char* const kMeas[5] = {"tqt5150_measByteTrace", "tqt5150_measWordTrace",
                                         "tqt5150_measLwordTrace", "tqt5150_measLw64Trace",
                                         "tqt5150_measLw96Trace"};
    static const char* const kSour[5] = {"tqt5150_sourByteTrace", "tqt5150_sourWordTrace",
                                         "tqt5150_sourLwordTrace", "tqt5150_sourLw64Trace",
                                         "tqt5150_sourLw96Trace"};
    for (int i = 0; i < 5; ++i) {
        e.measTrace[i] = lib.Function<tqt5150_traceTransfer_t>(kMeas[i]);
        e.sourTrace[i] = lib.Function<tqt5150_traceTransfer_t>(kSour[i]);
    }
}

namespace {
template <typename... F>
bool AllBound(F... fns) {
    return ((fns != nullptr) && ...);
}
}  // namespace

bool CDriverLibrary::IsComplete() const {
    const SDriverEntryPoints& e = m_entries;
    if (!AllBound(e.init, e.timeOut, e.errorQueryDetect, e.close, e.dcl, e.reset, e.traceDelAll,
                  e.selfTest, e.errorQuery, e.readStatusByte, e.cmd, e.cmdInt, e.cmdReal,
                  e.cmdInt16Q, e.cmdInt32Q, e.cmdReal64Q, e.cmdStringQ, e.measByteQ, e.measWordQ,
                  e.measLwordQ, e.measLw64Q, e.measLw96Q, e.sourByte, e.sourWord, e.sourLword,
                  e.sourLw64, e.sourLw96, e.traceDef, e.traceDefQ, e.traceDel, e.traceCatQ,
                  e.traceData, e.traceDataQ)) {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (e.measTrace[i] == nullptr || e.sourTrace[i] == nullptr) return false;
    }
    return true;
}
