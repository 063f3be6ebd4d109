// The CInstrument defaults, the slot order, ResetState and the host hooks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "tests/instrument/instrument_test_support.h"

namespace {

class BaseDefaults : public ::testing::Test {
protected:
    // Construction does not set up the trace buffer, so each test starts from ResetState.
    void SetUp() override { in.ResetState(); }
    CFakeInstrumentHost host;
    // Declared after host, so host is already constructed when it is passed here.
    CBareInstrument in{host};
};

TEST_F(BaseDefaults, SystemOperations) {
    in.Reset();
    std::string result = "x";
    in.SelfTest(result);
    // The base SelfTest writes "0" over whatever the string held.
    EXPECT_EQ(result, "0");
    in.Spare3();
    in.Spare4();
    in.Spare5();
    EXPECT_EQ(in.QueryOperationComplete(), 0);
    in.DeviceClear();
    in.Close();
    EXPECT_EQ(in.ReadStatusByte(), 0);
    in.Spare10();
    in.Spare11(5);
    EXPECT_EQ(in.GetDefaultTimeOut(), 2000);
    int code = 99;
    std::string message;
    in.ErrorQuery(code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "None");
    EXPECT_EQ(in.GetLastStatus(), 0);
    in.Spare20();
    EXPECT_EQ(in.IsBusy(), 0);
    // None of the base operations sends a message to the host.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(BaseDefaults, AccessorsReportNotKnownExceptTheModel) {
    host.slot = 3;  // the base ignores what discovery stored
    host.model = 4242;
    EXPECT_EQ(in.GetSlot(), -1);
    EXPECT_EQ(in.GetLogicalAddress(), -1);
    EXPECT_EQ(in.GetResourceName(), "Addr Unknown");
    EXPECT_EQ(in.GetInterfaceType(), 0);
    // Only the model number comes from the host; slot and address report -1.
    EXPECT_EQ(in.GetModelNumber(), 4242);
    host.model = 0;
    EXPECT_EQ(in.GetModelNumber(), 0);
}

TEST_F(BaseDefaults, PortDataDefaults) {
    std::string text;
    in.ReadPortData(text);
    EXPECT_EQ(text, "FF");
    text.clear();
    in.GetPortDataText(text, 0);
    EXPECT_EQ(text, "FF");
    in.WritePortData("0x12");
    // data[0] keeps the -1 that ResetState gave it.
    EXPECT_EQ(in.data[0], -1);  // the base stores nothing
    EXPECT_EQ(in.MeasureBit(), 1);
    EXPECT_EQ(in.GetBit(0), 1);
    in.SetBit(0);
    text.clear();
    in.MonitorPortData(text, 1);
    EXPECT_EQ(text, "FF");
    in.MonitorBit(text, 1);
    EXPECT_EQ(text, "1");
}

TEST_F(BaseDefaults, SettersStoreIntoTheCurrentPortOnly) {
    // The setters below then store only into port 4.
    SetGroup(in, 4, 4);
    in.SetDataPolarity(1);
    in.SetFlagPolarity(1);
    in.SetControlPolarity(1);
    in.SetControlLine(1);
    in.SetHandshake(kHandshakeStrobe);
    in.SetHandshakeDelay(0.5);
    for (int p = 0; p < kPortCount; ++p) {
        const int expect = (p == 4) ? 1 : 0;
        EXPECT_EQ(in.dataPolarity[p], expect) << p;
        EXPECT_EQ(in.flagPolarity[p], expect) << p;
        EXPECT_EQ(in.controlPolarity[p], expect) << p;
        EXPECT_EQ(in.controlState[p], expect) << p;
        // kHandshakeStrobe is stored as 5; other ports keep 0 and the 2e-6 default delay.
        EXPECT_EQ(in.handshake[p], p == 4 ? 5 : 0) << p;
        EXPECT_DOUBLE_EQ(in.handshakeDelay[p], p == 4 ? 0.5 : 2e-6) << p;
    }
    // The getters' argument does not pick a port: they read the current port, here 4.
    EXPECT_EQ(in.GetDataPolarity(1), 1);
    EXPECT_EQ(in.GetFlagPolarity(1), 1);
    EXPECT_EQ(in.GetControlPolarity(1), 1);
    EXPECT_EQ(in.GetControlLine(1), 1);
    EXPECT_EQ(in.GetHandshake(1), 5);
    EXPECT_DOUBLE_EQ(in.GetHandshakeDelay(1), 0.5);
    in.currentPort = 5;
    // With the current port now 5, the getter reads port 5, not the values stored in port 4.
    EXPECT_EQ(in.GetDataPolarity(0), 0);
}

TEST_F(BaseDefaults, GetPortDirectionAndMeasureFlag) {
    in.currentPort = 2;
    in.direction[2] = 1;
    EXPECT_EQ(in.GetPortDirection(1), 1);
    EXPECT_EQ(in.MeasureFlag(), 1);
    in.flagPolarity[2] = 1;
    // MeasureFlag follows the current port's flag polarity: 1 at polarity 0, 0 at polarity 1.
    EXPECT_EQ(in.MeasureFlag(), 0);
}

TEST_F(BaseDefaults, OutOfRangeCurrentPortIsHarmless) {
    in.currentPort = 12;
    in.SetDataPolarity(1);
    in.SetHandshake(2);
    // With the current port outside 0 to kPortCount-1, setters store nothing and getters return 0.
    EXPECT_EQ(in.GetDataPolarity(0), 0);
    EXPECT_EQ(in.GetPortDirection(0), 0);
    EXPECT_EQ(in.MeasureFlag(), 1);
    in.currentPort = -3;
    in.SetControlLine(1);
    EXPECT_EQ(in.GetControlLine(0), 0);
    for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(in.dataPolarity[p], 0);
}

TEST_F(BaseDefaults, TraceDefaults) {
    in.SetTraceName("alpha");
    EXPECT_STREQ(in.traceName, "alpha");  // the base copies without normalising
    in.SetTraceName("a very long trace name");
    // The name keeps at most 12 characters: "a very long " is the first 12 of the text.
    EXPECT_STREQ(in.traceName, "a very long ");  // bounded
    in.SetTraceSize(77);
    EXPECT_EQ(in.traceSize, 77);
    EXPECT_EQ(in.GetTraceSize(1), 77);
    in.SendTrace();
    in.FetchTrace();
    in.TransferTrace();
    in.DeleteAllTraces();
    // DeleteAllTraces clears the stored name; DeleteTrace does too.
    EXPECT_STREQ(in.traceName, "");
    in.SetTraceName("x");
    in.DeleteTrace();
    EXPECT_STREQ(in.traceName, "");
    std::string catalog = "junk";
    EXPECT_EQ(in.GetTraceCatalog(catalog), 0);
    // The catalog is emptied and 0 is returned.
    EXPECT_EQ(catalog, "");
}

TEST_F(BaseDefaults, ResetStateValues) {
    // Dirty everything first.
    in.currentPort = 7;
    in.currentBit = 5;
    in.traceSize = 9;
    in.traceIndex = 4;
    in.traceFill = 3;
    in.traceFileType = 1;
    in.StoreTraceName("beta");
    in.session = 77;
    in.sessionValid = 1;
    in.detectionSuspended = 1;
    for (int p = 0; p < kPortCount; ++p) {
        in.direction[p] = 1;
        in.width[p] = 2;
        in.data[p] = 5;
        in.monitor[p] = 6;
        in.dataPolarity[p] = 1;
        in.flagPolarity[p] = 1;
        in.controlPolarity[p] = 1;
        in.controlState[p] = 1;
        in.handshake[p] = 3;
        in.handshakeDelay[p] = 1.0;
    }
    in.ResetState();
    EXPECT_EQ(in.currentPort, 0);
    EXPECT_EQ(in.currentBit, 0);
    EXPECT_EQ(in.traceSize, 1);
    EXPECT_EQ(in.traceIndex, 0);
    EXPECT_EQ(in.traceFill, 0);
    EXPECT_EQ(in.traceFileType, 0);
    EXPECT_STREQ(in.traceName, "");
    // ResetState asks the host for a one-entry trace buffer.
    EXPECT_EQ(host.traceBuffer.Size(), 1);
    for (int p = 0; p < kPortCount; ++p) {
        EXPECT_EQ(in.direction[p], 0);
        EXPECT_EQ(in.width[p], 1);
        EXPECT_EQ(in.data[p], -1);
        EXPECT_EQ(in.monitor[p], -1);
        EXPECT_EQ(in.dataPolarity[p], 0);
        EXPECT_EQ(in.flagPolarity[p], 0);
        EXPECT_EQ(in.controlPolarity[p], 0);
        EXPECT_EQ(in.controlState[p], 0);
        EXPECT_EQ(in.handshake[p], 0);
        EXPECT_EQ(in.handshakeDelay[p], 2e-6);
    }
    // Left as they were.
    EXPECT_EQ(in.session, 77u);
    EXPECT_EQ(in.sessionValid, 1);
    // ResetState leaves session and detection state alone.
    EXPECT_EQ(in.detectionSuspended, 1);
}

TEST_F(BaseDefaults, ResetStateFallsBackWhenTheOneByteAllocationFails) {
    host.failAllocations = 1;
    in.width[0] = 4;
    in.ResetState();  // fallback: one entry of the current port's width (still 4 here)
    EXPECT_EQ(host.messages, std::vector<std::string>({"Insuffiecient Memory"}));
    // The trace is sized before widths return to 1, so the fallback reads the width of 4 set
    // above.
    EXPECT_EQ(in.traceSize, 4);
    EXPECT_EQ(host.traceBuffer.Size(), 4);
}

TEST(BaseConstruction, ConstructionDoesNotTouchTheTraceBuffer) {
    CFakeInstrumentHost host;
    CBareInstrument in(host);
    // The constructor makes no allocation requests of the host.
    EXPECT_TRUE(host.allocationRequests.empty());
    EXPECT_EQ(in.sessionValid, 0);
    EXPECT_EQ(in.detectionSuspended, 0);
    EXPECT_EQ(&in.Host(), &host);
    EXPECT_EQ(&in.TraceData(), &host.traceBuffer);
}

TEST(StatusCodes, Values) {
    EXPECT_EQ(static_cast<unsigned>(kStatusBusy), 0xBFFC0008u);
    EXPECT_EQ(static_cast<unsigned>(kStatusTimeout), 0xBFFF0015u);
    EXPECT_EQ(static_cast<unsigned>(kStatusSystemError), 0xBFFF0000u);
    EXPECT_EQ(static_cast<unsigned>(kStatusErrorsQueued), 0xBFFC0D07u);
    // The high bit is set, so as a signed int each status code is negative.
    EXPECT_LT(kStatusBusy, 0);
    EXPECT_STREQ(kMsgInsufficientMemory, "Insuffiecient Memory");
}

// ---- Slot order ----
// Under the Itanium C++ ABI a pointer to a virtual member function holds its vtable offset, so
// the declaration order (slot order) can be checked. The destructor takes two vtable entries.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
template <typename F>
std::ptrdiff_t VtableIndex(F f) {
    struct Rep {
        // Mirrors the two-word pointer-to-member-function layout: a function part and a
        // this-adjustment.
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(F) == sizeof(Rep));
    std::memcpy(&rep, &f, sizeof rep);
#if defined(__aarch64__)
    // On AArch64 the virtual flag sits in adj, so ptr is the plain vtable byte offset.
    return rep.ptr / static_cast<std::ptrdiff_t>(sizeof(void*));
#else
    // On x86 a virtual member's ptr is its byte offset plus 1; for example offset 16 on x86-64
    // gives (17 - 1) / 8 = 2.
    return (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
#endif
}

// The two destructor entries take indexes 0 and 1, so slot n sits at index n + 1: Reset, slot 1,
// is at index 2.
#define EXPECT_SLOT(op, slot) EXPECT_EQ(VtableIndex(&CInstrument::op), (slot) + 1) << #op

TEST(SlotOrder, FiftyThreeOperationsInSpecOrder) {
    EXPECT_SLOT(Reset, 1);
    EXPECT_SLOT(SelfTest, 2);
    EXPECT_SLOT(Spare3, 3);
    EXPECT_SLOT(Spare4, 4);
    EXPECT_SLOT(Spare5, 5);
    EXPECT_SLOT(QueryOperationComplete, 6);
    EXPECT_SLOT(DeviceClear, 7);
    EXPECT_SLOT(Close, 8);
    EXPECT_SLOT(ReadStatusByte, 9);
    EXPECT_SLOT(Spare10, 10);
    EXPECT_SLOT(Spare11, 11);
    EXPECT_SLOT(GetDefaultTimeOut, 12);
    EXPECT_SLOT(ErrorQuery, 13);
    EXPECT_SLOT(GetLastStatus, 14);
    EXPECT_SLOT(GetSlot, 15);
    EXPECT_SLOT(GetLogicalAddress, 16);
    EXPECT_SLOT(GetResourceName, 17);
    EXPECT_SLOT(GetModelNumber, 18);
    EXPECT_SLOT(GetInterfaceType, 19);
    EXPECT_SLOT(Spare20, 20);
    EXPECT_SLOT(GetPortDirection, 21);
    EXPECT_SLOT(ReadPortData, 22);
    EXPECT_SLOT(GetPortDataText, 23);
    EXPECT_SLOT(WritePortData, 24);
    EXPECT_SLOT(MeasureBit, 25);
    EXPECT_SLOT(GetBit, 26);
    EXPECT_SLOT(SetBit, 27);
    EXPECT_SLOT(MonitorPortData, 28);
    EXPECT_SLOT(MonitorBit, 29);
    EXPECT_SLOT(SetDataPolarity, 30);
    EXPECT_SLOT(GetDataPolarity, 31);
    EXPECT_SLOT(SetFlagPolarity, 32);
    EXPECT_SLOT(GetFlagPolarity, 33);
    EXPECT_SLOT(SetControlPolarity, 34);
    EXPECT_SLOT(GetControlPolarity, 35);
    EXPECT_SLOT(SetControlLine, 36);
    EXPECT_SLOT(GetControlLine, 37);
    EXPECT_SLOT(MeasureFlag, 38);
    EXPECT_SLOT(SetHandshake, 39);
    EXPECT_SLOT(GetHandshake, 40);
    EXPECT_SLOT(SetHandshakeDelay, 41);
    EXPECT_SLOT(GetHandshakeDelay, 42);
    EXPECT_SLOT(SetTraceName, 43);
    EXPECT_SLOT(SetTraceSize, 44);
    EXPECT_SLOT(GetTraceSize, 45);
    EXPECT_SLOT(SendTrace, 46);
    EXPECT_SLOT(FetchTrace, 47);
    EXPECT_SLOT(TransferTrace, 48);
    EXPECT_SLOT(DeleteAllTraces, 49);
    EXPECT_SLOT(DeleteTrace, 50);
    EXPECT_SLOT(GetTraceCatalog, 51);
    EXPECT_SLOT(IsBusy, 52);
}
#endif

}  // namespace
