// The instrument search over simulated buses: identification of GPIB, VXI and GPIB-VXI
// resources, the GPIB-VXI/GPIB pair, the choice among several, "/a", "/n" and "/r", the
// attributes recorded and the model check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "instrument/discovery.h"
#include "instrument/live_instrument.h"
#include "instrument/non_live_instrument.h"
#include "instrument/visa_library.h"
#include "sim/module.h"
#include "tests/instrument/fake_instrument_host.h"
#ifdef T5150_SIM_PATH
#include "tests/visa/vxi11_simulator.h"
#endif
#include "visa/sim_access.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The application's side of the search, recording what the search asked of it.
class CFakeSite : public CDiscoverySite {
public:
    std::string GetCommandLineText() const override { return commandLine; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // BeginWait and EndWait are counted so that Search can check that every wait was ended.
    void BeginWait() override { ++waitDepth; }
    void EndWait() override { --waitDepth; }
    CInstrumentHost& GetInstrumentHost() override { return host; }
    SModuleRecord& GetModuleRecord() override { return record; }
    // Every list offered is recorded. A choice outside the list, including the default -1, answers
    // as Cancel by returning false without touching chosen.
    bool SelectInstrument(const std::vector<std::string>& candidates,
                          std::string& chosen) override {
        offered.push_back(candidates);
        if (choice < 0 || choice >= static_cast<int>(candidates.size())) return false;
        chosen = candidates[static_cast<std::size_t>(choice)];
        return true;
    }

    std::string commandLine;
    std::vector<std::string> messages;
    int waitDepth = 0;
    CFakeInstrumentHost host;
    SModuleRecord record;
    std::vector<std::vector<std::string>> offered;
    int choice = -1;  // the entry chosen in the box; -1 = Cancel
};

// One search over a bus written for the test. The test keeps a resource manager of its own
// open for the whole run, so the bus (and its simulated modules) stays the same for the search,
// the driver and the test's look at a module.
class DiscoveryTest : public ::testing::Test {
protected:
    // Both variables are set again before each test, because tests such as
    // MissingLibrariesAreAnnounced overwrite them.
    void SetUp() override {
        setenv("SFP_VISA_LIBRARY", SFP_TEST_VISA_LIBRARY, 1);
        setenv("SFP_DRIVER_LIBRARY", SFP_TEST_DRIVER_LIBRARY, 1);
    }

    // The instrument and the search are released before the test's own resource manager closes, so
    // the test's session is the last to go. The temporary bus file is then removed.
    void TearDown() override {
        instrument.reset();
        discovery.reset();
        if (visa) visa->Close(rm);
        unlink(configPath.c_str());
    }

    // The bus text goes into a unique temporary file whose path is placed in SFP_BUS_CONFIG. Only
    // after that are the VISA library loaded and the test's resource manager opened.
    void Bus(const std::string& text) {
        char path[] = "/tmp/sfp-discovery-busXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        configPath = path;
        setenv("SFP_BUS_CONFIG", path, 1);
        ASSERT_TRUE(visaLib.Load(SFP_TEST_VISA_LIBRARY));
        visa = std::make_unique<CVisaLibrary>(visaLib);
        ASSERT_EQ(visa->OpenDefaultRM(rm), VI_SUCCESS);
    }

    // The simulated module behind a descriptor of the bus.
    sim::Module* Module(const std::string& descriptor) {
        // A session is opened on the descriptor and handed to the library's sfpvisa_SimModule
        // function. The result is nullptr when the open fails or the library lacks that function.
        ViSession vi = 0;
        if (visa->Open(rm, descriptor.c_str(), vi) != VI_SUCCESS) return nullptr;
        auto fn = visaLib.Function<SfpVisaSimModuleFn>("sfpvisa_SimModule");
        return fn ? static_cast<sim::Module*>(fn(vi)) : nullptr;
    }

    // Each call builds a fresh search from the site. OpenInstrument must return an instrument even
    // when nothing is found or the choice is cancelled, so a null result fails the test at once.
    void Search(const std::string& commandLine = "") {
        site.commandLine = commandLine;
        discovery = std::make_unique<CInstrumentDiscovery>(site);
        instrument = discovery->OpenInstrument();
        ASSERT_NE(instrument, nullptr);
        EXPECT_EQ(site.waitDepth, 0) << "the wait cursor must be removed";
    }

    // Anything that is not a CLiveInstrument, such as the non-live panel's instrument, counts as
    // not live.
    bool Live() const { return dynamic_cast<CLiveInstrument*>(instrument.get()) != nullptr; }

    CFakeSite site;
    std::string configPath;
    CSharedLibrary visaLib;
    std::unique_ptr<CVisaLibrary> visa;
    ViSession rm = 0;
    std::unique_ptr<CInstrumentDiscovery> discovery;
    std::unique_ptr<CInstrument> instrument;
};

// The leading space lets the text follow a descriptor or slot directly. Tests that append a digit
// get a different backend name for each module.
constexpr const char* kModule = " manf=0xF5C model=0x515 backend=sim:mod";

TEST_F(DiscoveryTest, GpibIdentityNeedsTheFullPrefix) {
    // Only GPIB0::5::3 carries the full identity prefix. The other maker, the shorter model and
    // the different model are passed over, so no choice is offered.
    Bus("GPIB0::5::3::INSTR idn=\"TALMERE-QUINTON,T5150,SIM00001,A.01.00\" backend=sim\n"
        "GPIB0::6::INSTR idn=\"OTHER-MAKER,T5150,1,1\" backend=sim\n"
        "GPIB0::7::INSTR idn=\"TALMERE-QUINTON,T515\" backend=sim\n"
        "GPIB0::8::INSTR idn=\"TALMERE-QUINTON,T5160\" backend=sim\n");
    Search();
    EXPECT_TRUE(Live());
    EXPECT_TRUE(site.offered.empty());
    EXPECT_EQ(site.record.resourceName, "GPIB0::5::3::INSTR");
    EXPECT_EQ(site.record.panelColour, kLiveColour);
    // A plain GPIB device: no slot or logical address, a composite address instead.
    EXPECT_EQ(site.record.slot, -1);
    // Here and in the next test (10900 for primary 9, secondary 0), the composite address fits
    // 10000 + 100 × primary + secondary: 10000 + 500 + 3 = 10503.
    EXPECT_EQ(site.record.logicalAddress, 10503);
    // Across these tests the interface type is 1 for GPIB, 2 for VXI and 3 for GPIB-VXI.
    EXPECT_EQ(site.record.intfType, 1);
    // No model code: the device answered the error query, so it counts as the module.
    EXPECT_EQ(site.record.modelCode, 0);
    EXPECT_EQ(site.record.model, 5150);
    EXPECT_THAT(site.messages, IsEmpty());
}

TEST_F(DiscoveryTest, GpibDeviceThatDoesNotAnswerTheErrorQueryKeepsModelZero) {
    Bus("GPIB0::9::INSTR idn=\"TALMERE-QUINTON,T5150,X,Y\" primary=9 secondary=0 backend=sim\n");
    sim::Module* module = Module("GPIB0::9::INSTR");
    ASSERT_NE(module, nullptr);
    sim::Faults faults;
    // The fault set here keeps the device from answering the error query, so the search sees a
    // time-out. The host shows it, and the model is left at 0.
    faults.noReplyCount = -1;
    module->SetFaults(faults);
    Search();
    EXPECT_TRUE(Live());
    EXPECT_EQ(site.record.logicalAddress, 10900);
    EXPECT_EQ(site.record.model, 0);
    EXPECT_THAT(site.host.messages, ElementsAre("Time Out !"));
    module->ClearFaults();
}

TEST_F(DiscoveryTest, GpibVxiAndGpibOfTheSameModuleOpensTheGpibVxiOne) {
    // Both lines name the same backend, so they are one module seen over two interfaces. The
    // search takes the GPIB-VXI resource without offering a choice.
    Bus(std::string("GPIB0::9::INSTR idn=\"TALMERE-QUINTON,T5150,1,1\" backend=sim:mod\n") +
        "GPIB-VXI0::24::INSTR slot=4" + kModule + "\n");
    Search();
    EXPECT_TRUE(Live());
    EXPECT_TRUE(site.offered.empty());
    EXPECT_EQ(site.record.resourceName, "GPIB-VXI0::24::INSTR");
    EXPECT_EQ(site.record.slot, 4);
    EXPECT_EQ(site.record.logicalAddress, 24);
    EXPECT_EQ(site.record.intfType, 3);
    EXPECT_EQ(site.record.modelCode, 0x515);
    EXPECT_EQ(site.record.model, 5150);
}

TEST_F(DiscoveryTest, PairWithSlashNOffersBoth) {
    Bus(std::string("GPIB0::9::INSTR idn=\"TALMERE-QUINTON,T5150,1,1\" backend=sim:mod\n") +
        "GPIB-VXI0::24::INSTR" + kModule + "\n");
    // The /N option offers the pair anyway, in bus order, and the choice of index 1 picks the
    // GPIB-VXI entry.
    site.choice = 1;
    Search("/N");
    ASSERT_EQ(site.offered.size(), 1u);
    EXPECT_THAT(site.offered[0], ElementsAre("GPIB0::9::INSTR", "GPIB-VXI0::24::INSTR"));
    EXPECT_TRUE(Live());
    EXPECT_EQ(site.record.resourceName, "GPIB-VXI0::24::INSTR");
}

TEST_F(DiscoveryTest, SlashNAcceptsResourcesWithoutIdentification) {
    // With -n, resources that fail identification are still offered, but the two that fail to open
    // or to report their interface are left out. The option is also accepted with a dash after
    // another word, and no choice is set, so the result is Cancel.
    Bus("GPIB0::6::INSTR idn=\"OTHER-MAKER,X\" backend=sim\n"
        "VXI0::1::INSTR manf=0x001 model=0x002 backend=sim\n"
        "GPIB0::7::INSTR fail=open\n"
        "GPIB0::8::INSTR fail=intf\n");
    Search("sfp -n");
    ASSERT_EQ(site.offered.size(), 1u);
    EXPECT_THAT(site.offered[0], ElementsAre("GPIB0::6::INSTR", "VXI0::1::INSTR"));
    EXPECT_FALSE(Live());  // cancelled
}

TEST_F(DiscoveryTest, TwoVxiModulesAreOfferedInOrderAndCancelGivesTheNonLivePanel) {
    // The modules are offered in bus order, 16 before 8, not sorted by address. Cancelling gives
    // the non-live panel with no message.
    Bus(std::string("VXI0::16::INSTR slot=2") + kModule + "1\n" + "VXI0::8::INSTR slot=1" +
        kModule + "2\n");
    Search();
    ASSERT_EQ(site.offered.size(), 1u);
    EXPECT_THAT(site.offered[0], ElementsAre("VXI0::16::INSTR", "VXI0::8::INSTR"));
    EXPECT_FALSE(Live());
    EXPECT_EQ(site.record.panelColour, kNonLiveColour);
    EXPECT_THAT(site.messages, IsEmpty());
}

TEST_F(DiscoveryTest, ChosenVxiModuleIsResetWhenItsSessionOpens) {
    // The first module reports slot -1. Choosing it opens a session that sends *RST, which is
    // recorded on that module.
    Bus(std::string("VXI0::16::INSTR slot=-1") + kModule + "1\n" + "VXI0::8::INSTR slot=1" +
        kModule + "2\n");
    sim::Module* first = Module("VXI0::16::INSTR");
    ASSERT_NE(first, nullptr);
    first->ClearRecordedCommands();
    site.choice = 0;
    Search();
    EXPECT_TRUE(Live());
    EXPECT_EQ(site.record.slot, -1);  // VISA's "not known" stays -1
    EXPECT_EQ(site.record.logicalAddress, 16);
    EXPECT_EQ(site.record.intfType, 2);
    EXPECT_THAT(first->RecordedCommands(), Contains(::testing::HasSubstr("*RST")));
}

// Without -r the GPIB-VXI module gets no *RST. Between the two searches the instrument and search
// are released and the recorded commands are cleared, so only the second search's commands count.
TEST_F(DiscoveryTest, GpibVxiModuleIsResetOnlyWithSlashR) {
    Bus(std::string("GPIB-VXI0::24::INSTR") + kModule + "\n");
    sim::Module* module = Module("GPIB-VXI0::24::INSTR");
    ASSERT_NE(module, nullptr);
    module->ClearRecordedCommands();
    Search();
    EXPECT_TRUE(Live());
    for (const std::string& c : module->RecordedCommands())
        EXPECT_EQ(c.find("*RST"), std::string::npos) << c;
    instrument.reset();
    discovery.reset();
    module->ClearRecordedCommands();
    Search("-r");
    EXPECT_TRUE(Live());
    EXPECT_THAT(module->RecordedCommands(), Contains(::testing::HasSubstr("*RST")));
}

TEST_F(DiscoveryTest, WrongVxiCodesAreSkipped) {
    // A wrong manufacturer code and a wrong model are skipped. 0x7516 is accepted because only its
    // low 12 bits, 0x516, are checked and recorded.
    Bus("VXI0::1::INSTR manf=0xF5D model=0x515 backend=sim\n"
        "VXI0::2::INSTR manf=0xF5C model=0x517 backend=sim\n"
        "VXI0::3::INSTR manf=0xF5C model=0x7516 backend=sim\n");
    Search();
    EXPECT_TRUE(Live());
    EXPECT_EQ(site.record.resourceName, "VXI0::3::INSTR");
    EXPECT_EQ(site.record.modelCode, 0x516);
}

// A resource that VISA opens only with a warning is skipped, and its session is closed during
// the search (the VISA trace logs every open and close).
TEST_F(DiscoveryTest, ResourceOpenedWithAWarningIsSkippedAndItsSessionClosed) {
    // The process id keeps the trace path unique to this run.
    const std::string tracePath = "/tmp/sfp-discovery-trace-" + std::to_string(getpid());
    setenv("SFP_VISA_TRACE", tracePath.c_str(), 1);
    Bus(std::string("VXI0::1::INSTR fail=npresent") + kModule + "\n" + "VXI0::2::INSTR" + kModule +
        "2\n");
    Search();
    unsetenv("SFP_VISA_TRACE");
    EXPECT_TRUE(Live());
    EXPECT_EQ(site.record.resourceName, "VXI0::2::INSTR");
    std::ifstream trace(tracePath);
    std::vector<std::string> warned;
    std::vector<std::string> closed;
    for (std::string line; std::getline(trace, line);) {
        // The session token is the word starting at " #". Sessions opened on VXI0::1 are
        // collected, and each must later appear on a close line.
        const auto hash = line.find(" #");
        if (hash == std::string::npos) continue;
        const std::string session = line.substr(hash + 1, line.find(' ', hash + 1) - hash - 1);
        if (line.find("-- open VXI0::1::INSTR") != std::string::npos) warned.push_back(session);
        if (line.find("-- close") != std::string::npos) closed.push_back(session);
    }
    unlink(tracePath.c_str());
    ASSERT_FALSE(warned.empty());
    for (const std::string& session : warned) EXPECT_THAT(closed, Contains(session));
}

TEST_F(DiscoveryTest, SlashAOpensTheNamedResourceWithoutSearch) {
    Bus(std::string("GPIB-VXI0::24::INSTR slot=4") + kModule + "\n" + "VXI0::8::INSTR" + kModule +
        "2\n");
    // Extra blanks, lower case and a trailing option are all accepted. The resource is upper-cased
    // and opened directly, so no choice is offered.
    Search("/a  gpib-vxi0::24::instr -x");
    EXPECT_TRUE(Live());
    EXPECT_TRUE(site.offered.empty());
    EXPECT_EQ(site.record.resourceName, "GPIB-VXI0::24::INSTR");
    EXPECT_EQ(site.record.slot, 4);
    EXPECT_EQ(site.record.modelCode, 0x515);  // not cut to 12 bits: no model check after /a
}

TEST_F(DiscoveryTest, SlashAWithAMissingResourceGivesTheNonLivePanelSilently) {
    Bus(std::string("GPIB-VXI0::24::INSTR") + kModule + "\n");
    // intfType is set beforehand so that the expectation below can show the search leaves it
    // untouched.
    site.record.intfType = 3;
    Search("-a VXI0::99::INSTR");
    EXPECT_FALSE(Live());
    EXPECT_EQ(site.record.resourceName, "VXI0::99::INSTR");
    EXPECT_EQ(site.record.slot, -1);
    EXPECT_EQ(site.record.logicalAddress, -1);
    EXPECT_EQ(site.record.intfType, 3);  // unchanged
    EXPECT_EQ(site.record.panelColour, kNonLiveColour);
    EXPECT_THAT(site.messages, IsEmpty());
    EXPECT_EQ(instrument->GetResourceName(), "Addr Unknown");
}

TEST_F(DiscoveryTest, NoResourceOrNoCandidateGivesTheNonLivePanelSilently) {
    // The line has no backend and an identity without the full prefix. The search finds no
    // candidate and shows no message.
    Bus("GPIB0::6::INSTR idn=\"NOBODY\"\n");
    Search();
    EXPECT_FALSE(Live());
    EXPECT_THAT(site.messages, IsEmpty());
}

TEST_F(DiscoveryTest, MissingLibrariesAreAnnounced) {
    // An unloadable VISA library is announced with one message. The driver library is then pointed
    // at the VISA library, which loads but gives a different message.
    Bus("");
    setenv("SFP_VISA_LIBRARY", "/nonexistent/libvisa.so", 1);
    Search();
    EXPECT_FALSE(Live());
    EXPECT_THAT(site.messages, ElementsAre(kMsgCannotLoadVisa));
    instrument.reset();
    discovery.reset();
    site.messages.clear();
    setenv("SFP_VISA_LIBRARY", SFP_TEST_VISA_LIBRARY, 1);
    setenv("SFP_DRIVER_LIBRARY", SFP_TEST_VISA_LIBRARY,
           1);  // a library without the driver's entry points
    Search();
    EXPECT_FALSE(Live());
    EXPECT_THAT(site.messages, ElementsAre(kMsgCannotLoadDriver));
}

// ResourceAfterOption upper-cases the word after the last /a or -a and gives "" when none follows.
// IsModuleIdentity is case-sensitive and accepts a longer model number. PreferredOfPair returns
// the GPIB-VXI entry only when it is paired with a GPIB one; two GPIB-VXI entries, or VXI with
// GPIB, give "".
TEST(DiscoveryRules, OptionAndIdentityHelpers) {
    EXPECT_EQ(CInstrumentDiscovery::ResourceAfterOption("prog /a   gpib0::5::instr /n"),
              "GPIB0::5::INSTR");
    EXPECT_EQ(CInstrumentDiscovery::ResourceAfterOption("-a vxi0::1::instr"), "VXI0::1::INSTR");
    EXPECT_EQ(CInstrumentDiscovery::ResourceAfterOption("-a x /a y"), "Y");
    EXPECT_EQ(CInstrumentDiscovery::ResourceAfterOption("/a"), "");
    EXPECT_TRUE(CInstrumentDiscovery::IsModuleIdentity("TALMERE-QUINTON,T5150"));
    EXPECT_TRUE(CInstrumentDiscovery::IsModuleIdentity("TALMERE-QUINTON,T51501,X"));
    EXPECT_FALSE(CInstrumentDiscovery::IsModuleIdentity("TALMERE-QUINTON,T515"));
    EXPECT_FALSE(CInstrumentDiscovery::IsModuleIdentity("talmere-quinton,t5150"));
    EXPECT_EQ(CInstrumentDiscovery::PreferredOfPair({"GPIB0::9::INSTR", "GPIB-VXI0::24::INSTR"}),
              "GPIB-VXI0::24::INSTR");
    EXPECT_EQ(
        CInstrumentDiscovery::PreferredOfPair({"GPIB-VXI0::8::INSTR", "GPIB-VXI0::24::INSTR"}), "");
    EXPECT_EQ(CInstrumentDiscovery::PreferredOfPair({"VXI0::8::INSTR", "GPIB0::24::INSTR"}), "");
}

}  // namespace

#ifdef T5150_SIM_PATH
// A module behind a LAN/GPIB gateway: the bus names it VXI0::40, and VXI-11 carries the search's
// attribute reads' resource and every live operation to t5150-sim --vxi11.
TEST_F(DiscoveryTest, ModuleBehindAVxi11GatewayIsFoundAndDriven) {
    Vxi11Simulator gateway;
    ASSERT_NE(gateway.PortmapperPort(), 0);
    // The portmapper port is overridden for this scope only, so the search reaches the simulator's
    // portmapper.
    ScopedPortmapperPort portmapper(gateway.PortmapperPort());
    Bus("VXI0::40::INSTR manf=0xF5C model=0x515 slot=5 backend=vxi11:127.0.0.1:gpib0,9,24\n");
    Search();
    ASSERT_TRUE(Live());
    EXPECT_EQ(site.record.resourceName, "VXI0::40::INSTR");
    EXPECT_EQ(site.record.slot, 5);
    EXPECT_EQ(site.record.intfType, 2);
    instrument->SetDataPolarity(1);
    // Zeroing the stored copy means the 1 returned must have been read from the module through the
    // gateway.
    instrument->dataPolarity[0] = 0;
    EXPECT_EQ(instrument->GetDataPolarity(1), 1) << "read back from the module";
    std::string result;
    instrument->SelfTest(result);
    EXPECT_EQ(result, "0, Self test passed");
    instrument->DeviceClear();
    EXPECT_EQ(instrument->ReadStatusByte(), 0);
    int code = -1;
    std::string message;
    instrument->ErrorQuery(code, message);
    EXPECT_EQ(code, 0) << message;
    instrument.reset();  // closes the link while the gateway still runs
}
#endif
