#pragma once

// Loads the driver library by path and binds all 43 entry points by name, as the program does.
#include "driver/tqt5150.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#define TQT5150_ENTRY_POINTS(X)                                                                      \
    X(init, tqt5150_init_t) X(timeOut, tqt5150_timeOut_t) X(errorQueryDetect, tqt5150_errorQueryDetect_t) \
    X(close, tqt5150_session_t) X(dcl, tqt5150_session_t) X(reset, tqt5150_session_t)                 \
    X(traceDelAll, tqt5150_session_t) X(self_test, tqt5150_self_test_t)                               \
    X(error_query, tqt5150_error_query_t) X(readStatusByte_Q, tqt5150_readStatusByte_Q_t)             \
    X(cmd, tqt5150_cmd_t) X(cmdInt, tqt5150_cmdInt_t) X(cmdReal, tqt5150_cmdReal_t)                   \
    X(cmdInt16_Q, tqt5150_cmdInt16_Q_t) X(cmdInt32_Q, tqt5150_cmdInt32_Q_t)                           \
    X(cmdReal64_Q, tqt5150_cmdReal64_Q_t) X(cmdString_Q, tqt5150_cmdString_Q_t)                       \
    X(measByte_Q, tqt5150_meas16_Q_t) X(measWord_Q, tqt5150_meas16_Q_t)                               \
    X(measLword_Q, tqt5150_measLword_Q_t) X(measLw64_Q, tqt5150_measLw64_Q_t)                         \
    X(measLw96_Q, tqt5150_measLw96_Q_t) X(sourByte, tqt5150_sour16_t) X(sourWord, tqt5150_sour16_t)  \
    X(sourLword, tqt5150_sourLword_t) X(sourLw64, tqt5150_sourLw64_t) X(sourLw96, tqt5150_sourLw96_t) \
    X(traceDef, tqt5150_traceDef_t) X(traceDef_Q, tqt5150_traceDef_Q_t) X(traceDel, tqt5150_traceDel_t) \
    X(traceCat_Q, tqt5150_traceCat_Q_t) X(traceData, tqt5150_traceData_t)                             \
    X(traceData_Q, tqt5150_traceData_Q_t) X(measByteTrace, tqt5150_traceTransfer_t)                   \
    X(measWordTrace, tqt5150_traceTransfer_t) X(measLwordTrace, tqt5150_traceTransfer_t)              \
    X(measLw64Trace, tqt5150_traceTransfer_t) X(measLw96Trace, tqt5150_traceTransfer_t)               \
    X(sourByteTrace, tqt5150_traceTransfer_t) X(sourWordTrace, tqt5150_traceTransfer_t)               \
    X(sourLwordTrace, tqt5150_traceTransfer_t) X(sourLw64Trace, tqt5150_traceTransfer_t)              \
    X(sourLw96Trace, tqt5150_traceTransfer_t)

class DriverLoader {
public:
    explicit DriverLoader(const char* path = TQT5150_LIBRARY_PATH)
    {
        m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
#define TQT5150_BIND(name, type)                                                       \
    name = reinterpret_cast<type>(dlsym(m_handle, "tqt5150_" #name));                  \
    if (name == nullptr) {                                                             \
        ADD_FAILURE() << "missing entry point tqt5150_" #name;                         \
    } else {                                                                           \
        ++bound;                                                                       \
    }
        TQT5150_ENTRY_POINTS(TQT5150_BIND)
#undef TQT5150_BIND
    }
    ~DriverLoader()
    {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    DriverLoader(const DriverLoader&) = delete;
    DriverLoader& operator=(const DriverLoader&) = delete;

#define TQT5150_MEMBER(name, type) type name = nullptr;
    TQT5150_ENTRY_POINTS(TQT5150_MEMBER)
#undef TQT5150_MEMBER
    int bound = 0;

private:
    void* m_handle = nullptr;
};
