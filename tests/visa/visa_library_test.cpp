// The VISA library through its C entry points, loaded with dlopen as the program loads it, over
// the sample bus configurations and the in-process simulated module.
#include "tests/visa/visa_loader.h"

#include "sim/module.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unlike the entry-point fixture, each test picks its bus file through OpenRm, or opens the
// manager itself. m_rm can therefore stay VI_NULL, or be reset to VI_NULL by a test that closed
// the manager on purpose.
class VisaLibrary : public ::testing::Test {
protected:
    // The library reads SFP_BUS_CONFIG when the resource manager opens, so the variable must be
    // set before OpenDefaultRM is called. Replacing m_bus unsets the old variable before setting
    // the new one.
    void OpenRm(const char* busFile) {
        m_bus = std::make_unique<ScopedBusConfig>(busFile);
        ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS);
    }
    void TearDown() override {
        // This check skips the close when a test has already closed the manager and set m_rm to
        // VI_NULL, so the manager is never closed twice.
        if (m_rm != VI_NULL) {
            m_visa.Close(m_rm);
        }
    }
    ViSession OpenInstr(const char* name, ViStatus expected = VI_SUCCESS) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(m_visa.Open(m_rm, name, VI_NO_LOCK, 0, &vi), expected) << name;
        return vi;
    }
    // FindRsrc returns the first match and the total count. FindNext is then called count − 1
    // times, and one more call must report VI_ERROR_RSRC_NFOUND. Any status below VI_SUCCESS, such
    // as "nothing found", yields an empty list, and no list is closed.
    std::vector<std::string> FindAll(const char* expression) {
        std::vector<std::string> names;
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        char name[VI_FIND_BUFLEN];
        if (m_visa.FindRsrc(m_rm, expression, &list, &count, name) < VI_SUCCESS) {
            return names;
        }
        names.push_back(name);
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(m_visa.FindNext(list, name), VI_SUCCESS);
            names.push_back(name);
        }
        EXPECT_EQ(m_visa.FindNext(list, name), VI_ERROR_RSRC_NFOUND);
        EXPECT_EQ(m_visa.Close(list), VI_SUCCESS);
        return names;
    }
    // The type of the variable fixes how many bytes GetAttribute may write. The caller must pass
    // one that matches the attribute, for example ViUInt16 for the interface type and ViInt16 for
    // the slot.
    template <typename T>
    ViStatus Attribute(ViSession vi, ViAttr attribute, T& value) {
        return m_visa.GetAttribute(vi, attribute, &value);
    }

    VisaLoader m_visa;
    ViSession m_rm = VI_NULL;
    std::unique_ptr<ScopedBusConfig> m_bus;
};

TEST_F(VisaLibrary, FindsConfiguredResourcesInOrder) {
    OpenRm("three_modules.bus");
    // ?* means one or more of any character, so "?*INSTR" matches every INSTR name and no SOCKET
    // name. The expected lists fix the order in which names are returned.
    EXPECT_EQ(
        FindAll("?*INSTR"),
        (std::vector<std::string>{"VXI0::40::INSTR", "GPIB-VXI0::56::INSTR", "GPIB0::9::INSTR"}));
    EXPECT_EQ(FindAll("GPIB?*"),
              (std::vector<std::string>{"GPIB-VXI0::56::INSTR", "GPIB0::9::INSTR"}));
    ViFindList list = VI_NULL;
    // count is preset to 99 so that the check below proves the library writes 0 when nothing
    // matches.
    ViUInt32 count = 99;
    char name[VI_FIND_BUFLEN];
    EXPECT_EQ(m_visa.FindRsrc(m_rm, "ASRL?*", &list, &count, name), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
    // A lone * has nothing before it to repeat, so the expression is invalid.
    EXPECT_EQ(m_visa.FindRsrc(m_rm, "*", &list, &count, name), VI_ERROR_INV_EXPR);
    // This expression is otherwise well formed. It is refused for its 257 characters (2 + 255),
    // one more than the 256 of ResourceExpression::kLongest that the parser tests pin down.
    EXPECT_EQ(m_visa.FindRsrc(m_rm, ("?*" + std::string(255, 'R')).c_str(), &list, &count, name),
              VI_ERROR_INV_EXPR);
    EXPECT_EQ(m_visa.FindRsrc(m_rm + 1000, "?*", &list, &count, name), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaLibrary, NoConfigurationMeansAnEmptyBus) {
    // The variable is removed in case the environment the tests run in set it. With no
    // configuration, the resource manager still opens, over an empty bus.
    unsetenv("SFP_BUS_CONFIG");
    ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS);
    EXPECT_TRUE(FindAll("?*INSTR").empty());
    OpenInstr("VXI0::40::INSTR", VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaLibrary, FaultyConfigurationWarnsAndKeepsTheGoodLines) {
    // The getpid suffix keeps concurrent test runs from sharing the file. The path contains '/',
    // so ScopedBusConfig uses it as it stands.
    const std::string path = testing::TempDir() + "faulty_" + std::to_string(getpid()) + ".bus";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The first line is valid. The second has a slot value that is not a number, so it is skipped
    // with a warning.
    std::fputs("VXI0::40::INSTR slot=5 backend=sim\nVXI0::41::INSTR slot=banana\n", file);
    std::fclose(file);
    ScopedBusConfig bus(path);
    EXPECT_EQ(m_visa.OpenDefaultRM(&m_rm), 0x3FFF0077);  // VI_WARN_CONFIG_NLOADED, not an error
    EXPECT_EQ(FindAll("?*INSTR"), std::vector<std::string>{"VXI0::40::INSTR"});
}

TEST_F(VisaLibrary, ReportsTheAttributesDiscoveryReads) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ViUInt16 u16 = 0;
    ViInt16 i16 = 0;
    EXPECT_EQ(Attribute(vi, VI_ATTR_INTF_TYPE, u16), VI_SUCCESS);
    EXPECT_EQ(u16, VI_INTF_VXI);
    EXPECT_EQ(Attribute(vi, VI_ATTR_MANF_ID, u16), VI_SUCCESS);
    EXPECT_EQ(u16, 0xF5C);
    EXPECT_EQ(Attribute(vi, VI_ATTR_MODEL_CODE, u16), VI_SUCCESS);
    EXPECT_EQ(u16, 0x515);
    EXPECT_EQ(Attribute(vi, VI_ATTR_SLOT, i16), VI_SUCCESS);
    EXPECT_EQ(i16, 5);
    EXPECT_EQ(Attribute(vi, VI_ATTR_VXI_LA, i16), VI_SUCCESS);
    EXPECT_EQ(i16, 40);
    // A VXI resource has no GPIB address, so the attribute is reported as not supported.
    EXPECT_EQ(Attribute(vi, VI_ATTR_GPIB_PRIMARY_ADDR, u16), VI_ERROR_NSUP_ATTR);
    char name[VI_FIND_BUFLEN];
    EXPECT_EQ(m_visa.GetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
    EXPECT_STREQ(name, "VXI0::40::INSTR");
    // The slot is read-only, so writing it is refused even with a plausible value.
    EXPECT_EQ(m_visa.SetAttribute(vi, VI_ATTR_SLOT, 3), VI_ERROR_ATTR_READONLY);
}

TEST_F(VisaLibrary, PlainGpibDeviceHasAddressesButNoSlot) {
    OpenRm("gpib_plain.bus");
    // The secondary address 3 from the name is read back below as VI_ATTR_GPIB_SECONDARY_ADDR.
    const ViSession vi = OpenInstr("GPIB0::9::3::INSTR");
    ViUInt16 u16 = 0;
    ViInt16 i16 = 0;
    // EXPECT_LT accepts any error code: the slot, the logical address and the model code all fail
    // for a plain GPIB device. Only the two addresses succeed.
    EXPECT_LT(Attribute(vi, VI_ATTR_SLOT, i16), VI_SUCCESS);
    EXPECT_LT(Attribute(vi, VI_ATTR_VXI_LA, i16), VI_SUCCESS);
    EXPECT_EQ(Attribute(vi, VI_ATTR_GPIB_PRIMARY_ADDR, u16), VI_SUCCESS);
    EXPECT_EQ(u16, 9);
    EXPECT_EQ(Attribute(vi, VI_ATTR_GPIB_SECONDARY_ADDR, u16), VI_SUCCESS);
    EXPECT_EQ(u16, 3);
    EXPECT_LT(Attribute(vi, VI_ATTR_MODEL_CODE, u16), VI_SUCCESS);
}

TEST_F(VisaLibrary, UnknownSlotReadsAsMinusOne) {
    OpenRm("vxi_slot_unknown.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ViInt16 slot = 0;
    EXPECT_EQ(Attribute(vi, VI_ATTR_SLOT, slot), VI_SUCCESS);
    // A slot configured as unknown reads back as -1 with VI_SUCCESS, not as an error.
    EXPECT_EQ(slot, -1);
}

TEST_F(VisaLibrary, ExaminationFaultsAreReportedAsConfigured) {
    OpenRm("vxi_identification.bus");
    // vxi_identification.bus makes each of these resources fail in its own way. One fails to open,
    // one opens with a warning status and a valid handle, and two open but fail one attribute
    // each.
    OpenInstr("VXI0::44::INSTR", VI_ERROR_RSRC_NFOUND);
    const ViSession silent = OpenInstr("VXI0::46::INSTR", 0x3FFF007D);  // opened, device silent
    EXPECT_NE(silent, VI_NULL);
    const ViSession noIntf = OpenInstr("VXI0::45::INSTR");
    ViUInt16 type = 0;
    EXPECT_LT(Attribute(noIntf, VI_ATTR_INTF_TYPE, type), VI_SUCCESS);
    const ViSession noModel = OpenInstr("VXI0::43::INSTR");
    EXPECT_LT(Attribute(noModel, VI_ATTR_MODEL_CODE, type), VI_SUCCESS);
    // A string that is not a descriptor fails as a bad name. A well-formed name that is not
    // configured fails as not found.
    OpenInstr("not a resource", VI_ERROR_INV_RSRC_NAME);
    OpenInstr("VXI0::99::INSTR", VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaLibrary, IdentificationAsDiscoveryAsksForIt) {
    OpenRm("gpib_identification.bus");
    // The lambda writes the 5 bytes of "*IDN?" and checks that all 5 were taken. It then reads at
    // most 100 bytes into a zeroed 101-byte buffer. EXPECT_GE accepts any success code, since a
    // read may end on the count, the terminator or END.
    const auto identify = [&](const char* name) {
        const ViSession vi = OpenInstr(name);
        ViUInt32 count = 0;
        EXPECT_EQ(m_visa.Write(vi, reinterpret_cast<ViConstBuf>("*IDN?"), 5, &count), VI_SUCCESS);
        EXPECT_EQ(count, 5u);
        char reply[101] = {};
        EXPECT_GE(m_visa.Read(vi, reinterpret_cast<ViPBuf>(reply), 100, &count), VI_SUCCESS);
        return std::string(reply, count);
    };
    EXPECT_EQ(identify("GPIB0::9::INSTR"), "TALMERE-QUINTON,T5150,SIM00001,A.01.00\n");
    EXPECT_EQ(identify("GPIB0::10::INSTR"), "OTHER-MAKER,DMM42,0,1.0\n");
    // This device's configuration gives a shortened identification, and the read returns exactly
    // that.
    EXPECT_EQ(identify("GPIB0::12::INSTR"), "TALMERE-QUINTON,T51\n");
}

TEST_F(VisaLibrary, ReadStopsAtCountTermCharOrEnd) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ASSERT_EQ(m_visa.Send(vi, "*IDN?\n"), VI_SUCCESS);
    char part[8];
    ViUInt32 count = 0;
    // Asking for 8 bytes gets exactly 8, with VI_SUCCESS_MAX_CNT meaning the reply goes on. The
    // next read returns the rest up to the end of the message with VI_SUCCESS.
    EXPECT_EQ(m_visa.Read(vi, reinterpret_cast<ViPBuf>(part), 8, &count), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(part, count), "TALMERE-");
    char rest[100];
    EXPECT_EQ(m_visa.Read(vi, reinterpret_cast<ViPBuf>(rest), 100, &count), VI_SUCCESS);
    EXPECT_EQ(std::string(rest, count), "QUINTON,T5150,SIM00001,A.01.00\n");

    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(m_visa.Send(vi, "*IDN?"), VI_SUCCESS);
    // With ',' as the enabled termination character, the read stops just after the first comma,
    // keeps the comma, and reports VI_SUCCESS_TERM_CHAR.
    EXPECT_EQ(m_visa.Read(vi, reinterpret_cast<ViPBuf>(rest), 100, &count), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(std::string(rest, count), "TALMERE-QUINTON,");
}

TEST_F(VisaLibrary, UnreadReplyNeverReachesTheNextQuery) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ASSERT_EQ(m_visa.Send(vi, "*IDN?"), VI_SUCCESS);
    char part[4];
    ViUInt32 count = 0;
    // Only 4 bytes of the reply are read. The rest must be gone by the time the next query reads,
    // so its reply is just "1".
    EXPECT_EQ(m_visa.Read(vi, reinterpret_cast<ViPBuf>(part), 4, &count), VI_SUCCESS_MAX_CNT);
    std::string reply;
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "1");
}

TEST_F(VisaLibrary, SwallowedReplyTimesOutAtOnceAndTheNextQueryIsClean) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    sim::Module* module = m_visa.SimModule(vi);
    ASSERT_NE(module, nullptr);
    sim::Faults faults;
    // One reply is swallowed. Per the test name, the first query times out at once rather than
    // after the full timeout, and the following query gets its own answer.
    faults.noReplyCount = 1;
    module->SetFaults(faults);
    std::string reply;
    EXPECT_EQ(m_visa.Query(vi, "*IDN?", reply), VI_ERROR_TMO);
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "1");
}

TEST_F(VisaLibrary, LateReplyTimesOutAfterTheTimeOutAndIsDropped) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    // The timeout is set to 50 ms and one reply is delayed by 200 ms. The 45 ms lower bound leaves
    // room for clock granularity. The late reply must not show up as the answer to *OPC?.
    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    sim::Faults faults;
    faults.replyDelay = std::chrono::milliseconds(200);
    faults.delayCount = 1;
    m_visa.SimModule(vi)->SetFaults(faults);
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_visa.Query(vi, "*IDN?", reply), VI_ERROR_TMO);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_EQ(m_visa.Query(vi, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "1");
}

TEST_F(VisaLibrary, DroppedConnectionIsLostThenReconnects) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    sim::Faults faults;
    faults.dropConnection = true;
    m_visa.SimModule(vi)->SetFaults(faults);
    std::string reply;
    // The write reports the lost connection. The next query succeeds, so the library reconnects by
    // itself.
    EXPECT_EQ(m_visa.Send(vi, "DIG:CONT0 1"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(m_visa.Query(vi, "DIG:CONT0?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "1");  // the module executed the message before the drop
}

TEST_F(VisaLibrary, ResourcesOfOneModuleShareIt) {
    OpenRm("gpib_vxi_pair.bus");
    const ViSession viaVxi = OpenInstr("GPIB-VXI0::40::INSTR");
    const ViSession viaGpib = OpenInstr("GPIB0::9::INSTR");
    // Both names lead to the same simulated module object, so a value written through one reads
    // back through the other.
    EXPECT_EQ(m_visa.SimModule(viaVxi), m_visa.SimModule(viaGpib));
    std::string reply;
    ASSERT_EQ(m_visa.Send(viaVxi, "DIG:DATA3:BYTE 200"), VI_SUCCESS);
    EXPECT_EQ(m_visa.Query(viaGpib, "DIG:DATA3:BYTE:MON?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "200");
}

TEST_F(VisaLibrary, ClosingTheResourceManagerClosesItsSessions) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ASSERT_EQ(m_visa.Close(m_rm), VI_SUCCESS);
    // m_rm is cleared so that TearDown does not close the manager again. The session opened from
    // it is now an unknown handle for every call, including Close.
    m_rm = VI_NULL;
    EXPECT_EQ(m_visa.Send(vi, "*RST"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(m_visa.Close(vi), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaLibrary, DeviceClearDiscardsTheUnreadReply) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    ASSERT_EQ(m_visa.Send(vi, "*IDN?"), VI_SUCCESS);
    // The clear drops the reply to *IDN?, so the read that follows finds nothing, times out and
    // reports 0 bytes.
    EXPECT_EQ(m_visa.Clear(vi), VI_SUCCESS);
    char buffer[64];
    ViUInt32 count = 0;
    EXPECT_EQ(m_visa.Read(vi, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count),
              VI_ERROR_TMO);
    EXPECT_EQ(count, 0u);
}

TEST_F(VisaLibrary, IoTraceShowsEveryMessageAndReply) {
    const std::string path = testing::TempDir() + "visa_io_" + std::to_string(getpid()) + ".trace";
    std::remove(path.c_str());
    // The trace path is read when the resource manager opens, so the variable can be removed right
    // after OpenRm.
    setenv("SFP_VISA_TRACE", path.c_str(), 1);
    OpenRm("vxi_slot5.bus");
    unsetenv("SFP_VISA_TRACE");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    std::string reply;
    ASSERT_EQ(m_visa.Query(vi, "*IDN?", reply), VI_SUCCESS);
    // The length of 19 bytes is given explicitly: "TRAC:DATA ", then "X" in quotes, a comma,
    // "#12", a line feed and the byte 0x01.
    ASSERT_EQ(m_visa.Send(vi, std::string("TRAC:DATA \"X\",#12\n\x01", 19)), VI_SUCCESS);
    // The manager is closed before the file is read, and m_rm is cleared so TearDown does not
    // close it twice.
    m_visa.Close(m_rm);
    m_rm = VI_NULL;
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        text += line;
    }
    std::fclose(file);
    EXPECT_NE(text.find("open VXI0::40::INSTR"), std::string::npos) << text;
    EXPECT_NE(text.find("-> *IDN?"), std::string::npos) << text;
    // In the trace, non-printing bytes appear as \xHH. The reply line ends with its escaped line
    // feed, two spaces and an opening parenthesis.
    EXPECT_NE(text.find("<- TALMERE-QUINTON,T5150,SIM00001,A.01.00\\x0A  ("), std::string::npos)
        << text;
    EXPECT_NE(text.find("-> TRAC:DATA \"X\",#12\\x0A\\x01"), std::string::npos) << text;
}

TEST_F(VisaLibrary, FifoNamedAsTraceOrBusIsRefusedWithoutBlocking) {
    // Both used to wait for ever for the other end of the FIFO.
    const std::string fifo = testing::TempDir() + "visa_fifo_" + std::to_string(getpid());
    // The FIFO has no writer. Opening it for reading or writing in the usual way would therefore
    // wait, and the test expects both uses to be refused instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("SFP_VISA_TRACE", fifo.c_str(), 1);
    setenv("SFP_BUS_CONFIG", fifo.c_str(), 1);
    // stderr is captured around OpenDefaultRM, because that is when both paths are examined. The
    // variables are removed and the FIFO deleted before the checks, so a failing EXPECT leaves
    // nothing behind.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_visa.OpenDefaultRM(&m_rm), 0x3FFF0077);  // VI_WARN_CONFIG_NLOADED
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("SFP_VISA_TRACE");
    unsetenv("SFP_BUS_CONFIG");
    unlink(fifo.c_str());
    EXPECT_NE(said.find("sfpvisa: cannot read " + fifo + ": not a regular file\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("sfpvisa: cannot write the I/O trace to " + fifo + ": "), std::string::npos)
        << said;
}

TEST_F(VisaLibrary, WritesWithoutEndFormOneMessage) {
    OpenRm("vxi_slot5.bus");
    const ViSession vi = OpenInstr("VXI0::40::INSTR");
    // With END disabled, the first write is not a complete message. The module records the two
    // writes joined into one command.
    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    ASSERT_EQ(m_visa.Send(vi, "DIG:DATA3:"), VI_SUCCESS);
    ASSERT_EQ(m_visa.SetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    ASSERT_EQ(m_visa.Send(vi, "BYTE 17"), VI_SUCCESS);
    EXPECT_EQ(m_visa.SimModule(vi)->RecordedCommands(),
              std::vector<std::string>{"DIG:DATA3:BYTE 17"});
}

TEST_F(VisaLibrary, SessionsOnSeveralThreadsKeepTheirRepliesApart) {
    OpenRm("vxi_slot5.bus");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    // Each session is opened on the main thread, because OpenInstr uses m_rm and gtest assertions.
    // Each thread then sends 200 queries on its own session. Even-numbered threads ask "*OPC?" and
    // expect "1"; odd-numbered ones expect "POS".
    for (int t = 0; t < 4; ++t) {
        const ViSession vi = OpenInstr("VXI0::40::INSTR");
        threads.emplace_back([this, vi, t, &mismatches] {
            for (int i = 0; i < 200; ++i) {
                std::string reply;
                const std::string query = t % 2 == 0 ? "*OPC?" : "DIG:DATA0:BYTE:POL?";
                if (m_visa.Query(vi, query, reply) != VI_SUCCESS ||
                    reply != (t % 2 == 0 ? "1" : "POS")) {
                    // Each thread only increments its own element, selected by t, so the counters
                    // need no lock. Any wrong reply or failed status counts as a mismatch.
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(VisaLibrary, StatusDescriptionsNameTheCode) {
    char text[VI_FIND_BUFLEN];
    // No session is needed for a description. The text must contain the symbolic name of the code.
    EXPECT_EQ(m_visa.StatusDesc(VI_NULL, VI_ERROR_TMO, text), VI_SUCCESS);
    EXPECT_NE(std::strstr(text, "VI_ERROR_TMO"), nullptr);
}

}  // namespace
