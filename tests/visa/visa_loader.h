/*
 * Loads the VISA shared library with dlopen and keeps one function pointer per entry point, so
 * tests call the library exactly as a separate program would. A missing library or symbol records
 * a gtest failure and leaves that pointer null. Query and Send wrap Write and Read for whole
 * messages. ScopedBusConfig sets the bus file the library reads when a resource manager opens, so
 * it must be created before OpenDefaultRM. SimModule exposes the simulated module behind a session
 * so tests can inject faults and inspect recorded commands.
 */
#pragma once

// Loads the VISA library the way the program does (dlopen by path) and binds its entry points,
// so tests exercise the real shared object.
#include "visa/sim_access.h"
#include "visa/visa.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sim {
class Module;
}

class VisaLoader {
public:
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
    // dlerror's message. RTLD_LOCAL keeps the library's symbols out of the global namespace. After
    // a failed load, every pointer stays null.
    explicit VisaLoader(const char* path = SFPVISA_LIBRARY_PATH) {
        m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
        Bind("viOpenDefaultRM", OpenDefaultRM);
        Bind("viFindRsrc", FindRsrc);
        Bind("viFindNext", FindNext);
        Bind("viOpen", Open);
        Bind("viClose", Close);
        Bind("viGetAttribute", GetAttribute);
        Bind("viSetAttribute", SetAttribute);
        Bind("viWrite", Write);
        Bind("viRead", Read);
        Bind("viClear", Clear);
        Bind("viFlush", Flush);
        Bind("viStatusDesc", StatusDesc);
        // This symbol is not a VISA entry point. It maps a session to its simulated module.
        Bind("sfpvisa_SimModule", SimModuleOf);
        Bind("viParseRsrcEx", ParseRsrcEx);
        Bind("viReadSTB", ReadSTB);
        Bind("viAssertTrigger", AssertTrigger);
        Bind("viSetBuf", SetBuf);
        Bind("viLock", Lock);
        Bind("viUnlock", Unlock);
        Bind("viDisableEvent", DisableEvent);
        Bind("viDiscardEvents", DiscardEvents);
    }
    // dlclose runs when the loader is destroyed. The fixtures close their resource manager in
    // TearDown, which runs before this.
    ~VisaLoader() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    VisaLoader(const VisaLoader&) = delete;
    VisaLoader& operator=(const VisaLoader&) = delete;

    // Writes a whole message and reads one whole reply (without its line feed).
    ViStatus Query(ViSession vi, const std::string& message, std::string& reply) const {
        ViUInt32 count = 0;
        ViStatus status = Write(vi, reinterpret_cast<ViConstBuf>(message.data()),
                                static_cast<ViUInt32>(message.size()), &count);
        // A failed write returns before reply is cleared, so reply keeps whatever it held before.
        if (status < VI_SUCCESS) {
            return status;
        }
        reply.clear();
        char buffer[1024];
        // Reads are made in 1024-byte pieces and repeated while the library reports
        // VI_SUCCESS_MAX_CNT. For example, a 2500-byte reply takes reads of 1024, 1024 and 452
        // bytes, and the last read's status is returned. count is reset before each read, so a
        // read that sets no count appends nothing.
        do {
            count = 0;
            status = Read(vi, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count);
            reply.append(buffer, count);
        } while (status == VI_SUCCESS_MAX_CNT);
        // Only one trailing line feed is removed; a reply of "1\n" becomes "1".
        if (!reply.empty() && reply.back() == '\n') {
            reply.pop_back();
        }
        return status;
    }

    // The number of bytes written is discarded, and only the status is returned.
    ViStatus Send(ViSession vi, const std::string& message) const {
        ViUInt32 count = 0;
        return Write(vi, reinterpret_cast<ViConstBuf>(message.data()),
                     static_cast<ViUInt32>(message.size()), &count);
    }

    sim::Module* SimModule(ViSession vi) const {
        // This returns null when the symbol did not bind, so tests see null instead of calling
        // through a null pointer.
        return SimModuleOf != nullptr ? static_cast<sim::Module*>(SimModuleOf(vi)) : nullptr;
    }

    decltype(&::viOpenDefaultRM) OpenDefaultRM = nullptr;
    decltype(&::viFindRsrc) FindRsrc = nullptr;
    decltype(&::viFindNext) FindNext = nullptr;
    decltype(&::viOpen) Open = nullptr;
    decltype(&::viClose) Close = nullptr;
    decltype(&::viGetAttribute) GetAttribute = nullptr;
    decltype(&::viSetAttribute) SetAttribute = nullptr;
    decltype(&::viWrite) Write = nullptr;
    decltype(&::viRead) Read = nullptr;
    decltype(&::viClear) Clear = nullptr;
    decltype(&::viFlush) Flush = nullptr;
    decltype(&::viStatusDesc) StatusDesc = nullptr;
    SfpVisaSimModuleFn SimModuleOf = nullptr;
    decltype(&::viParseRsrcEx) ParseRsrcEx = nullptr;
    decltype(&::viReadSTB) ReadSTB = nullptr;
    decltype(&::viAssertTrigger) AssertTrigger = nullptr;
    decltype(&::viSetBuf) SetBuf = nullptr;
    decltype(&::viLock) Lock = nullptr;
    decltype(&::viUnlock) Unlock = nullptr;
    decltype(&::viDisableEvent) DisableEvent = nullptr;
    decltype(&::viDiscardEvents) DiscardEvents = nullptr;

private:
    template <typename F>
    void Bind(const char* name, F& function) {
        function = reinterpret_cast<F>(dlsym(m_handle, name));
        if (function == nullptr) {
            ADD_FAILURE() << "missing entry point " << name;
        }
    }

    void* m_handle = nullptr;
};

// Points SFP_BUS_CONFIG at one of the sample bus configurations for the life of the object.
class ScopedBusConfig {
public:
    // A bare file name is looked up under SFP_BUS_DIR, and anything containing '/' is used as
    // given. The destructor removes the variable instead of restoring any value it had before.
    explicit ScopedBusConfig(const std::string& fileOrPath) {
        const std::string path = fileOrPath.find('/') == std::string::npos
                                     ? std::string(SFP_BUS_DIR) + "/" + fileOrPath
                                     : fileOrPath;
        setenv("SFP_BUS_CONFIG", path.c_str(), 1);
    }
    ~ScopedBusConfig() { unsetenv("SFP_BUS_CONFIG"); }
    ScopedBusConfig(const ScopedBusConfig&) = delete;
    ScopedBusConfig& operator=(const ScopedBusConfig&) = delete;
};
