#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "instrument/instrument_host.h"
#include "instrument/shared_library.h"
#include "instrument/visa_library.h"

// What the instrument search learns about the opened module. The application object keeps it
// (m_nSlot, m_nLogicalAddress, m_strResourceName, m_nModel, m_nIntfType, m_nModelCode,
// m_crPanelColour) and lends it to the search while it runs.
struct SModuleRecord {
    int slot = 0;
    int logicalAddress = 0;
    std::string resourceName;
    short model = kModuleModel;
    unsigned short intfType = 0;
    unsigned short modelCode = 0;
    std::uint32_t panelColour = 0x404040;  // COLORREF 0x00BBGGRR
};

// The application's side of the instrument search: its command line, message boxes, wait
// cursor, the host every instrument is built with, the record the search fills in, and the
// choice among several candidates.
class CDiscoverySite {
public:
    virtual ~CDiscoverySite() = default;
    virtual std::string GetCommandLineText() const = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    virtual CInstrumentHost& GetInstrumentHost() = 0;
    virtual SModuleRecord& GetModuleRecord() = 0;
    // Runs the Select Instrument box (CSelectInstrumentDlg, owned by the main window) over the
    // candidates, the first preselected. True with the chosen entry on OK, false on Cancel.
    // Without a box to show, the choice counts as cancelled.
    virtual bool SelectInstrument(const std::vector<std::string>& candidates, std::string& chosen) {
        (void)candidates;
        chosen.clear();
        return false;
    }
};

// Messages of the instrument search (string table 27 and 28).
inline constexpr const char* kMsgCannotLoadVisa =
    "Cannot load visa32.dll, Creating non-live panel.";
inline constexpr const char* kMsgCannotLoadDriver =
    "Cannot load tqt5150_32.dll, tqparse32.dll or tqlowio32.dll, Creating non-live panel.";

// Colour of the panel's "Active" lamp for a live module (green) and for the non-live
// instrument (dark grey).
inline constexpr std::uint32_t kLiveColour = 0x00FF00;
inline constexpr std::uint32_t kNonLiveColour = 0x404040;

// Identification. A GPIB device answers "*IDN?" starting with kIdnPrefix; a VXI or GPIB-VXI
// resource reports the maker's VXI manufacturer code and, in the low 12 bits of its model code,
// one of the module's two VXI model codes (kVxiModelCode and kVxiModelCode + 1).
inline constexpr const char* kIdnPrefix = "TALMERE-QUINTON,T5150";  // strings 12 and 14
inline constexpr unsigned kVxiManufacturerCode = 0xF5C;
inline constexpr unsigned kVxiModelCode = 0x515;
// The search expression, the largest identification reply read, and the candidate list's
// growth step.
inline constexpr const char* kFindExpression = "?*INSTR";
inline constexpr unsigned kIdnReplyMax = 100;
inline constexpr std::size_t kCandidateGrowth = 10;
// The module's error queue is read at most this many times while its model is settled, so
// that a device whose queue never reports 0 cannot hold the start-up.
inline constexpr int kModelCheckDrainLimit = 100;

// Library names: the VISA library is the system's libvisa.so unless SFP_VISA_LIBRARY names
// another; the driver library is libtqt5150.so next to the running program unless
// SFP_DRIVER_LIBRARY names another.
std::string VisaLibraryName();
std::string DriverLibraryName();

// The entry points each library must export to count as loadable (null-terminated lists).
extern const char* const kVisaEntryPoints[];
extern const char* const kDriverEntryPoints[];

// Finds and opens the module once, at start-up. Every path ends with an instrument: the live
// instrument when a module is found and its driver session opens, otherwise the non-live one.
// The VISA library stays loaded, with the resource manager session open, while this object
// lives; the driver library passes to the live instrument.
class CInstrumentDiscovery {
public:
    explicit CInstrumentDiscovery(CDiscoverySite& site);
    ~CInstrumentDiscovery();
    CInstrumentDiscovery(const CInstrumentDiscovery&) = delete;
    CInstrumentDiscovery& operator=(const CInstrumentDiscovery&) = delete;

    // Runs the search and returns the instrument (never null). The wait cursor is shown on
    // entry and removed once the instrument exists.
    std::unique_ptr<CInstrument> OpenInstrument();

    // The non-live instrument, with the dark grey lamp colour; removes the wait cursor.
    std::unique_ptr<CInstrument> CreateNonLiveInstrument();

    // The libraries as loaded (the driver library is empty once the live instrument has it).
    CSharedLibrary& VisaLibrary() { return m_visa; }
    CSharedLibrary& DriverLibrary() { return m_driver; }

    // True when the lower-cased command line holds either form of a two-character option,
    // e.g. HasOption(line, 'n') for "/n" or "-n" (also inside another word).
    static bool HasOption(const std::string& lowerLine, char letter);
    // The lower-cased copy of a command line.
    static std::string LowerCase(const std::string& text);
    // The resource descriptor given with "/a" (or, without it, "-a"): the word after the
    // option and any blanks, up to the next blank or the end, upper-cased. Empty when the
    // option is absent or nothing follows it.
    static std::string ResourceAfterOption(const std::string& lowerLine);
    // Whether a reply to "*IDN?" identifies the module: its first 21 characters are kIdnPrefix.
    static bool IsModuleIdentity(const std::string& reply);
    // Whether a VXI manufacturer code and model code identify the module.
    static bool IsModuleVxiCode(unsigned manufacturer, unsigned modelCode);
    // Of exactly two candidates, the one to open without asking: the GPIB-VXI one when the
    // other is the same module as a plain GPIB device. Empty otherwise.
    static std::string PreferredOfPair(const std::vector<std::string>& candidates);

private:
    // Whether the resource behind an open session is accepted as a candidate.
    bool Identify(ViSession session, unsigned short intfType) const;
    // Opens the chosen descriptor: attributes, driver session, model.
    std::unique_ptr<CInstrument> OpenChosen(const std::string& descriptor);
    // Reads slot, logical address, interface type and model code, then closes the session.
    void ReadModuleAttributes(ViSession session);
    // The live instrument on a new driver session, or the non-live one.
    std::unique_ptr<CInstrument> OpenDriverSession(const std::string& descriptor);
    // Settles the model identifier after an automatic or dialog choice.
    void CheckModel(CInstrument& instrument);

    CDiscoverySite& m_site;
    CSharedLibrary m_visa;
    CSharedLibrary m_driver;
    std::unique_ptr<CVisaLibrary> m_visaEntries;
    ViSession m_rm = 0;
    ViFindList m_findList = 0;
    std::string m_commandLine;
};
