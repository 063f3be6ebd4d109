#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instrument/instrument.h"
#include "instrument/instrument_host.h"
#include "instrument/shared_library.h"

// What the instrument search learns about the opened module. The application object keeps it
// (m_nSlot, m_nLogicalAddress, m_strResourceName, m_nModel, m_nIntfType, m_nModelCode,
// m_crPanelColour) and lends it to the search while it runs.
struct SModuleRecord {
    int slot = 0;
    int logicalAddress = 0;
    std::string resourceName;
    short model = 5150;
    unsigned short intfType = 0;
    unsigned short modelCode = 0;
    std::uint32_t panelColour = 0x404040;  // COLORREF 0x00BBGGRR
};

// The application's side of the instrument search: its command line, message boxes, wait
// cursor, the host every instrument is built with, and the record the search fills in.
class CDiscoverySite {
public:
    virtual ~CDiscoverySite() = default;
    virtual std::string GetCommandLineText() const = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    virtual CInstrumentHost& GetInstrumentHost() = 0;
    virtual SModuleRecord& GetModuleRecord() = 0;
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

    // The libraries as loaded (for the live instrument, which takes over the driver library).
    CSharedLibrary& VisaLibrary() { return m_visa; }
    CSharedLibrary& DriverLibrary() { return m_driver; }

    // True when the lower-cased command line holds either form of a two-character option,
    // e.g. HasOption(line, 'n') for "/n" or "-n" (also inside another word).
    static bool HasOption(const std::string& lowerLine, char letter);
    // The resource descriptor given with "/a" (or, without it, "-a"): the word after the
    // option and any blanks, up to the next blank or the end, upper-cased. Empty when the
    // option is absent or nothing follows it.
    static std::string ResourceAfterOption(const std::string& lowerLine);
    // The lower-cased copy of a command line.
    static std::string LowerCase(const std::string& text);

private:
    CDiscoverySite& m_site;
    CSharedLibrary m_visa;
    CSharedLibrary m_driver;
    std::string m_commandLine;
};
