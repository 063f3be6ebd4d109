#pragma once

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "instrument/driver_library.h"
#include "instrument/live_instrument.h"
#include "instrument/shared_library.h"
#include "instrument/visa_library.h"
#include "sim/module.h"
#include "tests/instrument/fake_instrument_host.h"
#include "visa/sim_access.h"

// The whole instrument stack of a test: our VISA library over a simulated bus written for the
// test, the driver library, one driver session on a module of that bus, and a VISA session of
// the test's own on the same module, through which the test reaches the simulated module
// (recorded commands, SIM commands, faults).
//
// The bus configuration is read when the first resource manager opens and is dropped when the
// last one closes; each stack opens the first and closes the last, so every stack gets a
// fresh module.
class CLiveStack {
public:
    static constexpr const char* kDescriptor = "GPIB-VXI0::24::INSTR";

    // requireModule: the resource must lead to an in-process simulated module (false for a
    // module served over TCP, which the test cannot reach directly).
    explicit CLiveStack(const std::string& busConfig = DefaultBus(),
                        const char* descriptor = kDescriptor, bool requireModule = true)
        : m_configPath(WriteConfig(busConfig)) {
        setenv("SFP_BUS_CONFIG", m_configPath.c_str(), 1);
        setenv("SFP_VISA_LIBRARY", SFP_TEST_VISA_LIBRARY, 1);
        ok = m_visaLib.Load(SFP_TEST_VISA_LIBRARY) && m_driverLib.Load(SFP_TEST_DRIVER_LIBRARY);
        if (!ok) return;
        visa = std::make_unique<CVisaLibrary>(m_visaLib);
        ok = visa->OpenDefaultRM(m_rm) == VI_SUCCESS &&
             visa->Open(m_rm, descriptor, m_vi) == VI_SUCCESS;
        if (!ok) return;
        auto simModule = m_visaLib.Function<SfpVisaSimModuleFn>("sfpvisa_SimModule");
        module = simModule ? static_cast<sim::Module*>(simModule(m_vi)) : nullptr;
        CSharedLibrary driver;
        ok = (module != nullptr || !requireModule) && driver.Load(SFP_TEST_DRIVER_LIBRARY);
        if (!ok) return;
        m_driver = std::make_unique<CDriverLibrary>(std::move(driver));
        const SDriverEntryPoints& e = m_driver->Entries();
        ok = m_driver->IsComplete() && e.init(descriptor, 0, 0, &driverSession) == VI_SUCCESS;
        if (!ok) return;
        e.timeOut(driverSession, kDriverTimeOutMs);
        e.errorQueryDetect(driverSession, 1);
        if (module != nullptr) module->ClearRecordedCommands();
    }

    ~CLiveStack() {
        instrument.reset();
        if (m_driver && driverSession != 0) m_driver->Entries().close(driverSession);
        m_driver.reset();
        if (visa) {
            if (m_vi != 0) visa->Close(m_vi);
            if (m_rm != 0) visa->Close(m_rm);
        }
        unlink(m_configPath.c_str());
    }

    CLiveStack(const CLiveStack&) = delete;
    CLiveStack& operator=(const CLiveStack&) = delete;

    static std::string DefaultBus() {
        return std::string(kDescriptor) + " manf=0xF5C model=0x515 slot=3 backend=sim\n";
    }

    // The live instrument on the driver session, built on the real entry points or on a copy
    // of them that a test has altered.
    CLiveInstrument& MakeInstrument(const SDriverEntryPoints* entries = nullptr) {
        const SDriverEntryPoints& use = entries != nullptr ? *entries : m_driver->Entries();
        auto driver = std::make_unique<CDriverLibrary>(use);
        // The driver session belongs to the instrument from now on: it closes it.
        instrument = std::make_unique<CLiveInstrument>(host, driverSession, std::move(driver));
        driverSession = 0;
        instrument->Reset();
        if (module != nullptr) module->ClearRecordedCommands();
        return *instrument;
    }

    const SDriverEntryPoints& RealEntries() const { return m_driver->Entries(); }

    // The messages the module executed since the last call, without the status byte query that
    // the driver's error detection appends.
    std::vector<std::string> Commands() {
        std::vector<std::string> out;
        for (std::string message : module->RecordedCommands()) {
            const std::string suffix = ";*STB?";
            if (message.size() >= suffix.size() &&
                message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0) {
                message.resize(message.size() - suffix.size());
            }
            if (message == "*STB?") continue;
            out.push_back(message);
        }
        module->ClearRecordedCommands();
        return out;
    }

    // Sends one message to the module on the test's own session (SIM commands, or commands that
    // queue errors). The module's reply, if any, is read and returned.
    std::string Send(const std::string& message, bool expectReply = false) {
        const std::string line = message + "\n";
        ViUInt32 count = 0;
        visa->Write(m_vi, line.data(), static_cast<ViUInt32>(line.size()), count);
        std::string reply;
        if (expectReply) {
            char buffer[512] = {};
            if (visa->Read(m_vi, buffer, sizeof buffer - 1, count) >= 0)
                reply.assign(buffer, count);
        }
        module->ClearRecordedCommands();
        return reply;
    }

    bool ok = false;
    CFakeInstrumentHost host;
    std::unique_ptr<CVisaLibrary> visa;
    sim::Module* module = nullptr;
    ViSession driverSession = 0;
    std::unique_ptr<CLiveInstrument> instrument;

private:
    static std::string WriteConfig(const std::string& text) {
        char path[] = "/tmp/sfp-live-busXXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            const ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
        return path;
    }

    std::string m_configPath;
    CSharedLibrary m_visaLib;
    CSharedLibrary m_driverLib;  // keeps the driver loaded for altered entry tables
    std::unique_ptr<CDriverLibrary> m_driver;
    ViSession m_rm = 0;
    ViSession m_vi = 0;
};
