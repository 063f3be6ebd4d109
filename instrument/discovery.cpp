#include "instrument/discovery.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "instrument/non_live_instrument.h"

const char* const kVisaEntryPoints[] = {
    "viOpenDefaultRM", "viFindRsrc", "viFindNext", "viOpen",  "viGetAttribute",
    "viWrite",         "viRead",     "viClose",    "viFlush", nullptr,
};

const char* const kDriverEntryPoints[] = {
    "tqt5150_init",
    "tqt5150_timeOut",
    "tqt5150_errorQueryDetect",
    "tqt5150_close",
    "tqt5150_dcl",
    "tqt5150_reset",
    "tqt5150_traceDelAll",
    "tqt5150_self_test",
    "tqt5150_error_query",
    "tqt5150_readStatusByte_Q",
    "tqt5150_cmd",
    "tqt5150_cmdInt",
    "tqt5150_cmdReal",
    "tqt5150_cmdInt16_Q",
    "tqt5150_cmdInt32_Q",
    "tqt5150_cmdReal64_Q",
    "tqt5150_cmdString_Q",
    "tqt5150_measByte_Q",
    "tqt5150_measWord_Q",
    "tqt5150_measLword_Q",
    "tqt5150_measLw64_Q",
    "tqt5150_measLw96_Q",
    "tqt5150_sourByte",
    "tqt5150_sourWord",
    "tqt5150_sourLword",
    "tqt5150_sourLw64",
    "tqt5150_sourLw96",
    "tqt5150_traceDef",
    "tqt5150_traceDef_Q",
    "tqt5150_traceDel",
    "tqt5150_traceCat_Q",
    "tqt5150_traceData",
    "tqt5150_traceData_Q",
    "tqt5150_measByteTrace",
    "tqt5150_measWordTrace",
    "tqt5150_measLwordTrace",
    "tqt5150_measLw64Trace",
    "tqt5150_measLw96Trace",
    "tqt5150_sourByteTrace",
    "tqt5150_sourWordTrace",
    "tqt5150_sourLwordTrace",
    "tqt5150_sourLw64Trace",
    "tqt5150_sourLw96Trace",
    nullptr,
};

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

// The folder of the running program, with a trailing slash; empty when it cannot be read.
std::string ProgramFolder() {
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string exe(path.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// Loads the library and checks that it exports every entry point; unloads it otherwise.
bool LoadComplete(CSharedLibrary& library, const std::string& name, const char* const* entries) {
    if (!library.Load(name)) return false;
    if (!library.HasSymbols(entries)) {
        library.Unload();
        return false;
    }
    return true;
}

}  // namespace

std::string VisaLibraryName() {
    return EnvOr("SFP_VISA_LIBRARY", "libvisa.so");
}

std::string DriverLibraryName() {
    return EnvOr("SFP_DRIVER_LIBRARY", ProgramFolder() + "libtqt5150.so");
}

CInstrumentDiscovery::CInstrumentDiscovery(CDiscoverySite& site) : m_site(site) {}

CInstrumentDiscovery::~CInstrumentDiscovery() = default;

std::string CInstrumentDiscovery::LowerCase(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool CInstrumentDiscovery::HasOption(const std::string& lowerLine, char letter) {
    const char slash[] = {'/', letter, '\0'};
    const char dash[] = {'-', letter, '\0'};
    return lowerLine.find(slash) != std::string::npos || lowerLine.find(dash) != std::string::npos;
}

std::string CInstrumentDiscovery::ResourceAfterOption(const std::string& lowerLine) {
    auto at = lowerLine.find("/a");
    if (at == std::string::npos) at = lowerLine.find("-a");
    if (at == std::string::npos) return {};
    std::size_t i = at + 2;
    while (i < lowerLine.size() && lowerLine[i] == ' ') ++i;
    std::string descriptor;
    for (; i < lowerLine.size() && lowerLine[i] != ' '; ++i) {
        descriptor += static_cast<char>(std::toupper(static_cast<unsigned char>(lowerLine[i])));
    }
    return descriptor;
}

std::unique_ptr<CInstrument> CInstrumentDiscovery::CreateNonLiveInstrument() {
    m_site.GetModuleRecord().panelColour = kNonLiveColour;
    auto instrument = std::make_unique<CNonLiveInstrument>(m_site.GetInstrumentHost());
    m_site.EndWait();
    return instrument;
}

std::unique_ptr<CInstrument> CInstrumentDiscovery::OpenInstrument() {
    SModuleRecord& record = m_site.GetModuleRecord();
    record.modelCode = 0;
    m_site.BeginWait();
    m_commandLine = LowerCase(m_site.GetCommandLineText());

    if (!LoadComplete(m_visa, VisaLibraryName(), kVisaEntryPoints)) {
        m_site.ShowMessage(kMsgCannotLoadVisa);
        return CreateNonLiveInstrument();
    }
    if (!LoadComplete(m_driver, DriverLibraryName(), kDriverEntryPoints)) {
        m_site.ShowMessage(kMsgCannotLoadDriver);
        return CreateNonLiveInstrument();
    }

    // Both libraries are there. The search for the module, its identification and the live
    // instrument over the driver session build on this point; until a module is opened the
    // program runs with the non-live instrument, without a message.
    return CreateNonLiveInstrument();
}
