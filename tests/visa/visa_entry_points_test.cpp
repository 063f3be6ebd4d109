// The entry points PyVISA calls besides reading and writing: resource-name parsing, locks between
// sessions of one process, events, buffers, the status byte and triggers.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sim/module.h"
#include "tests/visa/visa_loader.h"

namespace {

// Every test gets its own resource manager over gpib_vxi_pair.bus. In that configuration
// GPIB-VXI0::40 and GPIB0::9 are two names for one module, which the library tests show. TearDown
// closes only the resource manager; the library tests show that this also closes every session
// opened from it, so the tests never close their own sessions.
class VisaEntryPoints : public ::testing::Test {
protected:
    // ASSERT stops the test at once if no resource manager opens, since every later call would be
    // made on a VI_NULL handle.
    void SetUp() override { ASSERT_EQ(m_visa.OpenDefaultRM(&m_rm), VI_SUCCESS); }
    void TearDown() override { m_visa.Close(m_rm); }
    // gtest's ASSERT macros only work in functions that return void, so this helper uses EXPECT
    // and hands back whatever handle the call left. The name is streamed into the message so a
    // failure says which resource it was.
    ViSession Open(const char* name) {
        ViSession vi = VI_NULL;
        EXPECT_EQ(m_visa.Open(m_rm, name, VI_NO_LOCK, 0, &vi), VI_SUCCESS) << name;
        return vi;
    }

    // m_bus is declared before m_visa, so SFP_BUS_CONFIG is set before the library is loaded and
    // before SetUp opens the resource manager. On destruction the order reverses: the library is
    // closed first, then the variable is unset.
    ScopedBusConfig m_bus{"gpib_vxi_pair.bus"};
    VisaLoader m_visa;
    ViSession m_rm = VI_NULL;
};

TEST_F(VisaEntryPoints, ParsesNamesAsVisaAndPyVisaSpellThem) {
    struct Case {
        const char* name;
        ViStatus status;
        ViUInt16 type;
        ViUInt16 board;
        const char* klass;
        const char* expanded;
    };
    // Each row gives the spelling, then the expected status, interface type, board, class and
    // canonical name. Short forms gain board 0 and the INSTR class. A GPIB-VXI secondary 0 is
    // dropped, but a plain GPIB secondary 0 is kept. A TCPIP INSTR gains INST0, and host names are
    // upper-cased. Rows that fail expect empty strings.
    const Case cases[] = {
        {"vxi::40", VI_SUCCESS, VI_INTF_VXI, 0, "INSTR", "VXI0::40::INSTR"},
        {"GPIB-VXI0::24::0::INSTR", VI_SUCCESS, VI_INTF_GPIB_VXI, 0, "INSTR",
         "GPIB-VXI0::24::INSTR"},
        {"GPIB0::9::0::INSTR", VI_SUCCESS, VI_INTF_GPIB, 0, "INSTR", "GPIB0::9::0::INSTR"},
        {"TCPIP::10.0.0.7::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 0, "INSTR",
         "TCPIP0::10.0.0.7::INST0::INSTR"},
        {"TCPIP2::gw::gpib0,9,24::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 2, "INSTR",
         "TCPIP2::GW::GPIB0,9,24::INSTR"},
        {"TCPIP::127.0.0.1::5025::SOCKET", VI_SUCCESS, VI_INTF_TCPIP, 0, "SOCKET",
         "TCPIP0::127.0.0.1::5025::SOCKET"},
        {"TCPIP::h::a::b::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
        {"PXI0::1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        ViUInt16 type = 0;
        ViUInt16 board = 0;
        // The three buffers start as "x". Comparing them to "" afterwards proves that the library
        // writes empty strings even when it refuses the name, rather than leaving the buffers
        // alone.
        char klass[VI_FIND_BUFLEN] = "x";
        char expanded[VI_FIND_BUFLEN] = "x";
        char alias[VI_FIND_BUFLEN] = "x";
        EXPECT_EQ(m_visa.ParseRsrcEx(m_rm, c.name, &type, &board, klass, expanded, alias), c.status)
            << c.name;
        // Type and board are compared only on success, because the failure rows carry 0 there and
        // nothing says what the library writes into them on failure.
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(type, c.type) << c.name;
            EXPECT_EQ(board, c.board) << c.name;
        }
        EXPECT_STREQ(klass, c.klass) << c.name;
        EXPECT_STREQ(expanded, c.expanded) << c.name;
        // The alias comes back empty for every row, successful or not.
        EXPECT_STREQ(alias, "") << c.name;
    }
    ViUInt16 type = 0;
    // m_rm + 1000 is a handle the library does not know, so it answers VI_ERROR_INV_OBJECT. Null
    // class, expanded-name and alias pointers, and one variable given for both type and board, do
    // not change that answer.
    EXPECT_EQ(m_visa.ParseRsrcEx(m_rm + 1000, "VXI0::1", &type, &type, nullptr, nullptr, nullptr),
              VI_ERROR_INV_OBJECT);
}

TEST_F(VisaEntryPoints, PyVisaSpellingOpensTheConfiguredDevice) {
    const ViSession vi = Open("GPIB0::9::0::INSTR");  // PyVISA's spelling of GPIB0::9::INSTR
    char name[VI_FIND_BUFLEN];
    // The session reports the name as configured, without the ":: 0" secondary it was opened with.
    EXPECT_EQ(m_visa.GetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
    EXPECT_STREQ(name, "GPIB0::9::INSTR");
}

TEST_F(VisaEntryPoints, ExclusiveLocksNestAndKeepOtherSessionsOut) {
    const ViSession a = Open("GPIB-VXI0::40::INSTR");
    const ViSession b = Open("GPIB-VXI0::40::INSTR");
    const ViSession other = Open("GPIB0::9::INSTR");  // another resource: not locked
    // A second lock by the same session does not block; it nests, and the status says so. Each
    // level must then be undone by its own Unlock.
    EXPECT_EQ(m_visa.Lock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(m_visa.Lock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
    ViAccessMode state = 0;
    // The lock state can be read through b, a session that does not hold the lock.
    EXPECT_EQ(m_visa.GetAttribute(b, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
    EXPECT_EQ(state, static_cast<ViAccessMode>(VI_EXCLUSIVE_LOCK));

    std::string reply;
    // Reads, writes, clears, the status byte and even a shared lock are all refused to b while a
    // holds the exclusive lock. b cannot unlock it either, because b holds nothing.
    EXPECT_EQ(m_visa.Query(b, "*OPC?", reply), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Clear(b), VI_ERROR_RSRC_LOCKED);
    ViUInt16 stb = 0;
    EXPECT_EQ(m_visa.ReadSTB(b, &stb), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Lock(b, VI_SHARED_LOCK, 0, nullptr, reply.data()), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Unlock(b), VI_ERROR_SESN_NLOCKED);
    // The holder keeps its access, and another resource is not touched by the lock.
    EXPECT_EQ(m_visa.Query(a, "*OPC?", reply), VI_SUCCESS);
    EXPECT_EQ(m_visa.Query(other, "*OPC?", reply), VI_SUCCESS);

    // b waits for the lock a gives up on another thread.
    std::thread release([&] {
        // The delay gives the main thread time to be waiting inside Lock with its 5000 ms timeout
        // before a releases the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The first Unlock leaves one level held, so it reports nesting; only the second one frees
        // the resource.
        EXPECT_EQ(m_visa.Unlock(a), VI_SUCCESS_NESTED_EXCLUSIVE);
        EXPECT_EQ(m_visa.Unlock(a), VI_SUCCESS);
    });
    // b blocks until a's count reaches zero, which happens after about 100 ms. This is well inside
    // the 5000 ms timeout.
    EXPECT_EQ(m_visa.Lock(b, VI_EXCLUSIVE_LOCK, 5000, nullptr, nullptr), VI_SUCCESS);
    release.join();
    // With b now holding the lock, the roles are reversed and a is the one refused.
    EXPECT_EQ(m_visa.Query(a, "*OPC?", reply), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Close(b), VI_SUCCESS);  // closing gives the lock up
    EXPECT_EQ(m_visa.Query(a, "*OPC?", reply), VI_SUCCESS);
    // A lock type that is neither exclusive nor shared is refused as such, rather than treated as
    // one of them.
    EXPECT_EQ(m_visa.Lock(a, 3, 0, nullptr, nullptr), VI_ERROR_INV_LOCK_TYPE);
}

TEST_F(VisaEntryPoints, SharedLockAdmitsTheSessionsWithItsKey) {
    const ViSession a = Open("GPIB-VXI0::40::INSTR");
    const ViSession b = Open("GPIB-VXI0::40::INSTR");
    const ViSession c = Open("GPIB-VXI0::40::INSTR");
    char key[VI_FIND_BUFLEN] = "";
    char keyB[VI_FIND_BUFLEN] = "";
    // A null requested key asks the library to make one up. The key is written into key, and the
    // test only checks that it is not empty.
    EXPECT_EQ(m_visa.Lock(a, VI_SHARED_LOCK, 0, nullptr, key), VI_SUCCESS);
    EXPECT_STRNE(key, "");
    // A session that gives a key other than the holder's is refused. Giving the holder's key joins
    // the lock, and the key handed back is that same key.
    EXPECT_EQ(m_visa.Lock(b, VI_SHARED_LOCK, 0, "not the key", keyB), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Lock(b, VI_SHARED_LOCK, 0, key, keyB), VI_SUCCESS);
    EXPECT_STREQ(keyB, key);
    std::string reply;
    EXPECT_EQ(m_visa.Query(b, "*OPC?", reply), VI_SUCCESS);
    // c has no key, so it can neither use the resource nor take an exclusive lock over the shared
    // one.
    EXPECT_EQ(m_visa.Query(c, "*OPC?", reply), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(m_visa.Lock(c, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_RSRC_LOCKED);
    // Shared locks nest per session, just like exclusive ones. a needs two Unlocks, and the first
    // reports that a level remains.
    EXPECT_EQ(m_visa.Lock(a, VI_SHARED_LOCK, 0, nullptr, key), VI_SUCCESS_NESTED_SHARED);
    EXPECT_EQ(m_visa.Unlock(a), VI_SUCCESS_NESTED_SHARED);
    EXPECT_EQ(m_visa.Unlock(a), VI_SUCCESS);
    EXPECT_EQ(m_visa.Unlock(b), VI_SUCCESS);
    // c gets in only after both a and b have released their locks.
    EXPECT_EQ(m_visa.Query(c, "*OPC?", reply), VI_SUCCESS);
    // An empty requested key is refused outright, which is unlike the null pointer that asked for
    // a generated key.
    EXPECT_EQ(m_visa.Lock(a, VI_SHARED_LOCK, 0, "", key), VI_ERROR_INV_ACCESS_KEY);
}

TEST_F(VisaEntryPoints, NoEventIsEverEnabledOrQueued) {
    const ViSession vi = Open("GPIB-VXI0::40::INSTR");
    constexpr ViEventType kServiceRequest = 0x3FFF200B;
    // Disabling every enabled event succeeds when none is enabled. Disabling one named type
    // reports VI_SUCCESS_EVENT_DIS instead, because that type was already disabled.
    EXPECT_EQ(m_visa.DisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    EXPECT_EQ(m_visa.DisableEvent(vi, kServiceRequest, VI_QUEUE), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(m_visa.DiscardEvents(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_QUEUE_EMPTY);
    // The checks that follow are of the arguments: an event type the library does not know, a
    // mechanism value it refuses, and a handle that belongs to no session.
    EXPECT_EQ(m_visa.DisableEvent(vi, 0x12345678, VI_QUEUE), VI_ERROR_INV_EVENT);
    EXPECT_EQ(m_visa.DiscardEvents(vi, kServiceRequest, 0x40), VI_ERROR_INV_MECH);
    EXPECT_EQ(m_visa.DisableEvent(vi + 1000, kServiceRequest, VI_QUEUE), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaEntryPoints, BuffersFlushesStatusByteAndTrigger) {
    const ViSession vi = Open("GPIB-VXI0::40::INSTR");
    // The size set for both buffers reads back from VI_ATTR_RD_BUF_SIZE, here 8192.
    EXPECT_EQ(m_visa.SetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 8192), VI_SUCCESS);
    ViUInt32 size = 0;
    EXPECT_EQ(m_visa.GetAttribute(vi, VI_ATTR_RD_BUF_SIZE, &size), VI_SUCCESS);
    EXPECT_EQ(size, 8192u);
    // The I/O input buffer is accepted with a not-supported warning rather than an error. Mask
    // 0x100 is refused, and so is a flush that names both VI_READ_BUF and VI_READ_BUF_DISCARD.
    EXPECT_EQ(m_visa.SetBuf(vi, VI_IO_IN_BUF, 8192), VI_WARN_NSUP_BUF);
    EXPECT_EQ(m_visa.SetBuf(vi, 0x100, 8192), VI_ERROR_INV_MASK);
    EXPECT_EQ(m_visa.Flush(vi, VI_READ_BUF | VI_READ_BUF_DISCARD), VI_ERROR_INV_MASK);

    std::string reply;
    ASSERT_EQ(m_visa.Send(vi, "*IDN?"), VI_SUCCESS);
    // The *IDN? reply is thrown away by the flush, so it cannot reach a later read.
    EXPECT_EQ(m_visa.Flush(vi, VI_IO_IN_BUF_DISCARD), VI_SUCCESS);
    ASSERT_EQ(m_visa.Send(vi, "DIG:DATA12:BYTE 1"), VI_SUCCESS);  // queues an error
    ViUInt16 stb = 0;
    EXPECT_EQ(m_visa.ReadSTB(vi, &stb), VI_SUCCESS);
    // The test expects the bit with value 0x04 in the status byte to be set once the command above
    // has queued an error.
    EXPECT_EQ(stb & 0x04, 0x04);

    // A trigger with the default protocol reaches the module as the command "*TRG", which is the
    // last one it recorded. The synchronous protocol is refused.
    EXPECT_EQ(m_visa.AssertTrigger(vi, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
    EXPECT_EQ(m_visa.AssertTrigger(vi, VI_TRIG_PROT_SYNC), VI_ERROR_INV_PROT);
    const auto commands = m_visa.SimModule(vi)->RecordedCommands();
    EXPECT_EQ(commands.back(), "*TRG");
}

}  // namespace
