/*
 * Finds the module and opens it through its driver, falling back to a non-live instrument whenever
 * a step fails. OpenInstrument loads the VISA and driver libraries, checking each for its entry
 * points, and opens the default resource manager. It then either takes the resource named after /a
 * or -a, or searches with kFindExpression and identifies each hit by its *IDN? reply or its VXI
 * codes. The /n option skips identification and always lets the user choose. The chosen
 * descriptor's attributes fill the site's module record before the driver's init opens the working
 * session. The wait that OpenInstrument begins is ended by whichever instrument is created. The
 * resource manager and find list stay open until destruction.
 */
#include "instrument/discovery.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "instrument/driver_library.h"
#include "instrument/live_instrument.h"

#include "instrument/non_live_instrument.h"

// VISA functions the VISA library must export before it is used, ended by nullptr.
const char* const kVisaEntryPoints[] = {
    "viOpenDefaultRM", "viFindRsrc", "viFindNext", "viOpen",  "viGetAttribute",
    "viWrite",         "viRead",     "viClose",    "viFlush", nullptr,
};

// Each TQT5150_ENTRY_POINTS entry contributes its name with a "tqt5150_" prefix; an entry named X
// gives "tqt5150_X".
const char* const kDriverEntryPoints[] = {
#define SFP_ENTRY_POINT_SYMBOL(ret, name, params, member) "tqt5150_" #name,
    TQT5150_ENTRY_POINTS(SFP_ENTRY_POINT_SYMBOL)
#undef SFP_ENTRY_POINT_SYMBOL
        nullptr,
};

namespace {

// An unset variable and an empty one both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

// The folder of the running program, with a trailing slash; empty when it cannot be read.
std::string ProgramFolder() {
    std::vector<char> path(4096);
    // One byte is held back, and readlink does not terminate its result, so n alone gives the
    // length. For example, "/opt/app/sfp" yields "/opt/app/".
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    std::string exe(path.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// Loads the library and checks that it exports every entry point; unloads it otherwise.
bool LoadComplete(CSharedLibrary& library, const std::string& name, const char* const* entries) {
    // A library missing any symbol is unloaded rather than kept half usable.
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
    // When the program folder cannot be read, the bare file name is used.
    return EnvOr("SFP_DRIVER_LIBRARY", ProgramFolder() + "libtqt5150.so");
}

CInstrumentDiscovery::CInstrumentDiscovery(CDiscoverySite& site) : m_site(site) {}

CInstrumentDiscovery::~CInstrumentDiscovery() {
    // The search left the find list and the resource manager open for the run; they close with
    // the search, while the VISA library is still loaded.
    if (m_visaEntries) {
        // The find list is closed before the resource manager it came from.
        if (m_findList != 0) m_visaEntries->Close(m_findList);
        if (m_rm != 0) m_visaEntries->Close(m_rm);
    }
}

std::string CInstrumentDiscovery::LowerCase(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The match can fall anywhere in the line, even inside a longer word: with 'r', a line holding
// "--rate" counts. The caller passes a line already lower-cased.
bool CInstrumentDiscovery::HasOption(const std::string& lowerLine, char letter) {
    const char slash[] = {'/', letter, '\0'};
    const char dash[] = {'-', letter, '\0'};
    return lowerLine.find(slash) != std::string::npos || lowerLine.find(dash) != std::string::npos;
}

// "/a" is preferred over "-a". Spaces are skipped, then the text up to the next space is taken and
// upper-cased, so "x -a  gpib0::9::instr -r" gives "GPIB0::9::INSTR". With nothing after the
// option, the result is empty.
std::string CInstrumentDiscovery::ResourceAfterOption(const std::string& lowerLine) {
    std::size_t pos = lowerLine.find("/a");
    if (pos == std::string::npos) pos = lowerLine.find("-a");
    if (pos == std::string::npos) return {};
    pos += 2;
    while (pos < lowerLine.size() && lowerLine[pos] == ' ') ++pos;
    const std::size_t end = lowerLine.find(' ', pos);
    std::string descriptor =
        lowerLine.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    for (char& c : descriptor) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return descriptor;
}

bool CInstrumentDiscovery::IsModuleIdentity(const std::string& reply) {
    const std::string expected = kIdnPrefix;
    return reply.size() >= expected.size() && reply.compare(0, expected.size(), expected) == 0;
}

// Only the low 12 bits of the model code count, and the next code after kVxiModelCode is accepted
// as well.
bool CInstrumentDiscovery::IsModuleVxiCode(unsigned manufacturer, unsigned modelCode) {
    const unsigned model = modelCode & 0xFFFu;
    return manufacturer == kVxiManufacturerCode &&
           (model == kVxiModelCode || model == kVxiModelCode + 1);
}

// This applies only to exactly two descriptors, one containing "GPIB-VXI" and one with "GPIB" but
// no "VXI". For {"GPIB-VXI0::24::INSTR", "GPIB0::9::INSTR"} it returns the first; any other set
// gives an empty string.
std::string CInstrumentDiscovery::PreferredOfPair(const std::vector<std::string>& candidates) {
    if (candidates.size() != 2) return {};
    int viaGpibVxi = 0;
    int plainGpib = 0;
    std::string gpibVxi;
    for (const std::string& d : candidates) {
        if (d.find("GPIB-VXI") != std::string::npos) {
            ++viaGpibVxi;
            gpibVxi = d;
        }
        if (d.find("GPIB") != std::string::npos && d.find("VXI") == std::string::npos) ++plainGpib;
    }
    return (viaGpibVxi == 1 && plainGpib == 1) ? gpibVxi : std::string();
}

// Every failure path ends here, so the panel is marked non-live and the wait begun in
// OpenInstrument is ended.
std::unique_ptr<CInstrument> CInstrumentDiscovery::CreateNonLiveInstrument() {
    m_site.GetModuleRecord().panelColour = kNonLiveColour;
    auto instrument = std::make_unique<CNonLiveInstrument>(m_site.GetInstrumentHost());
    m_site.EndWait();
    return instrument;
}

std::unique_ptr<CInstrument> CInstrumentDiscovery::OpenInstrument() {
    SModuleRecord& record = m_site.GetModuleRecord();
    // The model code is cleared so that only a value read in this run reaches CheckModel.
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
    // VISA calls go through m_visaEntries from here on, and the destructor closes handles only
    // once it is set.
    m_visaEntries = std::make_unique<CVisaLibrary>(m_visa);
    const CVisaLibrary& visa = *m_visaEntries;
    // Only a negative status is a failure; a warning still gives a usable manager.
    if (visa.OpenDefaultRM(m_rm) < 0) {
        m_rm = 0;
        return CreateNonLiveInstrument();
    }

    if (HasOption(m_commandLine, 'a')) {
        // The named resource, without search or identification; the model stays as it is.
        const std::string descriptor = ResourceAfterOption(m_commandLine);
        ViSession session = 0;
        // A failed open leaves session 0, and the driver is still tried with the descriptor.
        if (visa.Open(m_rm, descriptor.c_str(), session) < 0) session = 0;
        record.resourceName = descriptor;
        ReadModuleAttributes(session);
        return OpenDriverSession(descriptor);
    }

    std::vector<char> found(VI_FIND_BUFLEN, '\0');
    ViUInt32 count = 0;
    if (visa.FindRsrc(m_rm, kFindExpression, m_findList, count, found.data()) < 0) {
        m_findList = 0;
        return CreateNonLiveInstrument();
    }

    const bool acceptAll = HasOption(m_commandLine, 'n');
    std::vector<std::string> candidates;
    candidates.reserve(kCandidateGrowth);
    ViSession candidate = 0;
    // candidate holds the session left open by the previous pass. It is closed at the start of the
    // next pass and after the loop, so at most one probe session is open at a time.
    for (ViUInt32 index = 0; index < count; ++index) {
        if (candidate != 0) {
            visa.Close(candidate);
            candidate = 0;
        }
        // The first descriptor comes from FindRsrc; each later one comes from FindNext.
        if (index > 0) visa.FindNext(m_findList, found.data());
        // Forcing the last byte to NUL keeps the descriptor read inside the buffer.
        found.back() = '\0';
        const std::string descriptor(found.data());
        ViSession session = 0;
        const ViStatus opened = visa.Open(m_rm, descriptor.c_str(), session);
        if (opened != VI_SUCCESS) {
            // A warning still opened a session: close it, and skip the descriptor all the same.
            if (opened > VI_SUCCESS && session != 0) visa.Close(session);
            continue;
        }
        candidate = session;
        ViUInt16 intfType = 0;
        // A resource whose interface type cannot be read is skipped; its session closes on the
        // next pass.
        if (visa.GetAttribute16(session, VI_ATTR_INTF_TYPE, intfType) != VI_SUCCESS) continue;
        if (!acceptAll && !Identify(session, intfType)) continue;
        // Capacity grows in steps of kCandidateGrowth.
        if (candidates.size() == candidates.capacity())
            candidates.reserve(candidates.size() + kCandidateGrowth);
        candidates.push_back(descriptor);
    }
    if (candidate != 0) visa.Close(candidate);

    if (candidates.empty()) return CreateNonLiveInstrument();
    // Without /n, a single identified resource is opened without asking; with /n, the user always
    // chooses.
    if (!acceptAll && candidates.size() == 1) return OpenChosen(candidates.front());
    if (!acceptAll) {
        const std::string preferred = PreferredOfPair(candidates);
        if (!preferred.empty()) return OpenChosen(preferred);
    }
    std::string chosen;
    // Cancelling the selection leaves the program non-live.
    if (!m_site.SelectInstrument(candidates, chosen)) return CreateNonLiveInstrument();
    return OpenChosen(chosen);
}

bool CInstrumentDiscovery::Identify(ViSession session, unsigned short intfType) const {
    const CVisaLibrary& visa = *m_visaEntries;
    switch (intfType) {
        case VI_INTF_GPIB: {
            ViUInt32 written = 0;
            // The five bytes of "*IDN?" are sent. The reply buffer keeps a spare zero byte, and
            // its length is clamped to kIdnReplyMax.
            if (visa.Write(session, "*IDN?", 5, written) < 0) return false;
            char reply[kIdnReplyMax + 1] = {};
            ViUInt32 read = 0;
            if (visa.Read(session, reply, kIdnReplyMax, read) < 0) return false;
            return IsModuleIdentity(std::string(reply, std::min<ViUInt32>(read, kIdnReplyMax)));
        }
        case VI_INTF_VXI:
        case VI_INTF_GPIB_VXI: {
            ViUInt16 manufacturer = 0;
            ViUInt16 model = 0;
            if (visa.GetAttribute16(session, VI_ATTR_MANF_ID, manufacturer) != VI_SUCCESS)
                return false;
            if (visa.GetAttribute16(session, VI_ATTR_MODEL_CODE, model) != VI_SUCCESS) return false;
            return IsModuleVxiCode(manufacturer, model);
        }
        default:
            return false;
    }
}

// A plain VISA session is opened only to read attributes; ReadModuleAttributes closes it. The
// driver then opens its own session, and CheckModel settles the model.
std::unique_ptr<CInstrument> CInstrumentDiscovery::OpenChosen(const std::string& descriptor) {
    ViSession session = 0;
    if (m_visaEntries->Open(m_rm, descriptor.c_str(), session) < 0) session = 0;
    m_site.GetModuleRecord().resourceName = descriptor;
    ReadModuleAttributes(session);
    std::unique_ptr<CInstrument> instrument = OpenDriverSession(descriptor);
    CheckModel(*instrument);
    return instrument;
}

void CInstrumentDiscovery::ReadModuleAttributes(ViSession session) {
    const CVisaLibrary& visa = *m_visaEntries;
    SModuleRecord& record = m_site.GetModuleRecord();
    // Slot and logical address are signed: VISA's -1 for "not known" stays -1.
    const auto signedOrUnknown = [&](ViAttr attribute) {
        ViUInt16 value = 0;
        if (session == 0 || visa.GetAttribute16(session, attribute, value) < 0) return -1;
        return static_cast<int>(static_cast<ViInt16>(value));
    };
    // Only VI_SUCCESS is accepted here; a warning counts as unknown.
    const auto exactOrUnknown = [&](ViAttr attribute) {
        ViUInt16 value = 0;
        if (session == 0 || visa.GetAttribute16(session, attribute, value) != VI_SUCCESS) return -1;
        return static_cast<int>(value);
    };
    record.slot = signedOrUnknown(VI_ATTR_SLOT);
    record.logicalAddress = signedOrUnknown(VI_ATTR_VXI_LA);
    if (record.slot == -1 && record.logicalAddress == -1) {
        // A plain GPIB device: a composite address from its primary and secondary addresses.
        const int primary = exactOrUnknown(VI_ATTR_GPIB_PRIMARY_ADDR);
        const int secondary = exactOrUnknown(VI_ATTR_GPIB_SECONDARY_ADDR);
        if (primary >= 0 && secondary >= 0)
            record.logicalAddress = 10000 + 100 * primary + secondary;
    }
    ViUInt16 value = 0;
    // The interface type and model code keep their earlier values when they cannot be read.
    // OpenDriverSession reads the interface type, so this must run first.
    if (session != 0 && visa.GetAttribute16(session, VI_ATTR_INTF_TYPE, value) == VI_SUCCESS) {
        record.intfType = value;
    }
    if (session != 0 && visa.GetAttribute16(session, VI_ATTR_MODEL_CODE, value) == VI_SUCCESS) {
        record.modelCode = value;
    }
    if (session != 0) visa.Close(session);
}

std::unique_ptr<CInstrument> CInstrumentDiscovery::OpenDriverSession(
    const std::string& descriptor) {
    SModuleRecord& record = m_site.GetModuleRecord();
    // The loaded driver library passes to the instrument through this object.
    auto driver = std::make_unique<CDriverLibrary>(std::move(m_driver));
    const SDriverEntryPoints& e = driver->Entries();
    // A reset is requested with /r or on a VXI interface.
    const bool reset = HasOption(m_commandLine, 'r') || record.intfType == VI_INTF_VXI;
    ViSession session = 0;
    // A driver without init gives VI_ERROR_NSUP_OPER and ends non-live.
    const ViStatus status = e.init != nullptr ? e.init(descriptor.c_str(), VI_FALSE,
                                                       reset ? VI_TRUE : VI_FALSE, &session)
                                              : VI_ERROR_NSUP_OPER;
    if (status != VI_SUCCESS) {
        // A warning may still have opened a session; it is not used, so it is closed.
        if (status > 0 && session != 0 && e.close != nullptr) e.close(session);
        return CreateNonLiveInstrument();
    }
    record.panelColour = kLiveColour;
    // These optional calls are made only when exported, and their statuses are not checked.
    if (e.timeOut != nullptr) e.timeOut(session, kDriverTimeOutMs);
    if (e.errorQueryDetect != nullptr) e.errorQueryDetect(session, VI_TRUE);
    auto instrument =
        std::make_unique<CLiveInstrument>(m_site.GetInstrumentHost(), session, std::move(driver));
    m_site.EndWait();
    return instrument;
}

void CInstrumentDiscovery::CheckModel(CInstrument& instrument) {
    SModuleRecord& record = m_site.GetModuleRecord();
    // Only the low 12 bits are kept. Any nonzero code, such as one read from VXI, settles the
    // model at once.
    record.modelCode = static_cast<unsigned short>(record.modelCode & 0xFFFu);
    if (record.modelCode != 0) {
        record.model = kModuleModel;
        return;
    }
    // A plain GPIB device has no model code: it counts as the module only when it answers the
    // error query. The error query does not raise; a failure shows in the last status.
    record.model = kUnconfirmedModel;
    const auto drain = [&instrument] {
        // Starting the code at 1 makes the loop query at least once. It stops at code 0, at a
        // negative status, or after kModelCheckDrainLimit entries, and it succeeds only on code 0.
        int code = 1;
        for (int entry = 0; code != 0 && entry < kModelCheckDrainLimit; ++entry) {
            std::string message;
            instrument.ErrorQuery(code, message);
            if (instrument.GetLastStatus() < 0) return false;
        }
        return code == 0;
    };
    bool answered = false;
    try {
        answered = drain();
    } catch (const CUserException&) {
        answered = false;
    }
    if (answered) {
        record.model = kModuleModel;
        return;
    }
    // After a device clear the queue is drained once more unless the clear timed out. That result
    // is ignored, so the model stays unconfirmed.
    instrument.DeviceClear();
    if (instrument.GetLastStatus() != kStatusTimeout) {
        try {
            drain();
        } catch (const CUserException&) {
        }
    }
}
