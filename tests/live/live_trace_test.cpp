// The live instrument's trace operations against the simulated module's trace memory: name and
// catalogue rules, their messages, the size cautions and the transfers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/live/live_stack.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Each test gets a fresh stack and module, so the module starts with an empty trace catalogue.
class LiveTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stack.ok);
        live = &stack.MakeInstrument();
    }

    // Only the first traceSize bytes of the host's trace buffer are returned, and never more than
    // the buffer holds.
    std::vector<unsigned char> Bytes() const {
        const auto bytes = stack.host.traceBuffer.Bytes();
        return {bytes.begin(),
                bytes.begin() + std::min<int>(live->traceSize, stack.host.traceBuffer.Size())};
    }

    // The catalogue text is returned as the module reports it, each name in double quotes.
    std::string Catalog() {
        std::string catalog;
        live->GetTraceCatalog(catalog);
        return catalog;
    }

    CLiveStack stack;
    CLiveInstrument* live = nullptr;
};

// GetTraceCatalog returns the text's length and overwrites whatever the string held before.
TEST_F(LiveTraceTest, EmptyCatalogueHasLengthZero) {
    std::string catalog = "stale";
    EXPECT_EQ(live->GetTraceCatalog(catalog), 0);
    EXPECT_EQ(catalog, "");
}

// The name is trimmed and upper-cased, so "  wave " becomes WAVE; a name not yet in the catalogue
// is defined on the module at the current size of 16 and filled with traceFill, without any
// message.
TEST_F(LiveTraceTest, NewNameDefinesTheTraceWithTheCurrentSizeAndFill) {
    live->traceSize = 16;
    live->AllocateTraceBuffer();
    live->traceFill = 0x5A;
    live->SetTraceName("  wave ");
    EXPECT_STREQ(live->traceName, "WAVE");
    EXPECT_EQ(live->traceSize, 16);
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(16, 0x5A));
    EXPECT_EQ(Catalog(), "\"WAVE\"");
    EXPECT_EQ(stack.Send("TRAC:DEF? \"WAVE\"", true), "16\n");
    EXPECT_THAT(stack.host.messages, IsEmpty());
}

// When the previous name begins with &, the new trace takes the bytes already held on the host
// instead of traceFill, at the current size of 4.
TEST_F(LiveTraceTest, NewNameAfterAnInternalPatternKeepsTheLocalBytes) {
    live->traceSize = 4;
    live->AllocateTraceBuffer();
    std::strcpy(live->traceName, "&RAMP");
    for (int i = 0; i < 4; ++i) stack.host.traceBuffer.Set(i, static_cast<unsigned char>(i + 1));
    live->SetTraceName("KEEP");
    EXPECT_EQ(Bytes(), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(stack.Send("TRAC:DEF? \"KEEP\"", true), "4\n");
}

// The match ignores case: old finds OLD, the size 6 and the six bytes of 9 come from the module,
// and no TRAC:DEF command is sent.
TEST_F(LiveTraceTest, ExistingNameDefinesNothingAndFetchesTheModulesBytes) {
    stack.Send("TRAC:DEF \"OLD\",6,9");
    live->SetTraceName("old");
    EXPECT_EQ(live->traceSize, 6);
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(6, 9));
    for (const std::string& c : stack.Commands())
        EXPECT_EQ(c.find("TRAC:DEF "), std::string::npos) << c;
}

// The catalogue is searched for whole entries: a name that is only a part of another trace's
// name is a new trace, for a name and for a size alike.
TEST_F(LiveTraceTest, NameInsideAnotherTracesNameIsANewTrace) {
    stack.Send("TRAC:DEF \"ALPHA\",4");
    stack.Send("TRAC:DEF \"RAMP1\",4");
    live->traceSize = 3;
    live->AllocateTraceBuffer();
    for (const char* name : {"ALP", "RAMP"}) {
        live->SetTraceName(name);
        EXPECT_STREQ(live->traceName, name);
        EXPECT_EQ(stack.Send(std::string("TRAC:DEF? \"") + name + "\"", true), "3\n") << name;
    }
    live->SetTraceSize(5);
    EXPECT_EQ(stack.Send("TRAC:DEF? \"RAMP\"", true), "5\n");
    EXPECT_EQ(stack.Send("TRAC:DEF? \"RAMP1\"", true), "4\n");
    EXPECT_THAT(stack.host.messages, IsEmpty());
    int code = 1;
    std::string message;
    live->ErrorQuery(code, message);
    EXPECT_EQ(code, 0) << message;
}

// Each 12-character name takes 14 characters with its quotes, so 16 of them give 224; with the
// quoted ABCDEFGH (10) and 16 commas the total is 250, and adding ,"XYZ" (6) would make 256.
TEST_F(LiveTraceTest, FullCatalogueRefusesTheNameWithMessage23) {
    // 16 names of 12 characters and one of 8: a catalogue of 250 characters.
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TRACENAME%03d", i);
        stack.Send(std::string("TRAC:DEF \"") + name + "\",1");
    }
    stack.Send("TRAC:DEF \"ABCDEFGH\",1");
    ASSERT_EQ(Catalog().size(), 250u);
    live->traceSize = 8;
    live->AllocateTraceBuffer();
    live->traceFill = 3;
    std::strcpy(live->traceName, "PREVIOUS");
    stack.Commands();
    live->SetTraceName("XYZ");
    // The refused name leaves the current name empty while the host's eight bytes of 3 stay as
    // they were.
    EXPECT_STREQ(live->traceName, "");
    EXPECT_THAT(stack.host.messages, ElementsAre("Out of catalog space"));
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(8, 3));
    for (const std::string& c : stack.Commands())
        EXPECT_EQ(c.find("TRAC:DEF"), std::string::npos) << c;
    // One character less fits.
    stack.host.messages.clear();
    // ,"XY" adds 5 characters, for a catalogue of 255, which is accepted.
    live->SetTraceName("XY");
    EXPECT_STREQ(live->traceName, "XY");
    EXPECT_THAT(stack.host.messages, IsEmpty());
}

// The module holds BIG at 1000 bytes, but the host allocation fails once, so the size falls to 1
// with both messages, and nothing is fetched for the mismatched size.
TEST_F(LiveTraceTest, SmallerHostMemoryGivesTheSizeCaution) {
    stack.Send("TRAC:DEF \"BIG\",1000,1");
    stack.host.failAllocations = 1;
    live->SetTraceName("BIG");
    EXPECT_THAT(
        stack.host.messages,
        ElementsAre("Insuffiecient Memory",
                    "Caution: Errors will occur if you attempt to read/write trace to instrument"));
    EXPECT_EQ(live->traceSize, 1);
    // A mismatch fetches nothing.
    for (const std::string& c : stack.Commands())
        EXPECT_EQ(c.find("TRAC:DATA?"), std::string::npos) << c;
}

// The host cannot hold the size asked for and the module will not take the host's: no module
// fault alone reaches this, so it is pinned here rather than in a scenario.
TEST_F(LiveTraceTest, SizesThatCannotAgreeGiveBothCautionsAndKeepTheSmaller) {
    // A failed host allocation combined with the module setting gives three messages in order, a
    // size of 1, and an instrument left idle.
    live->SetTraceName("AGREE");
    stack.Send("SIM:TRAC:SIZ 40000");
    stack.host.failAllocations = 1;
    live->SetTraceSize(1000);
    EXPECT_THAT(stack.host.messages,
                ElementsAre("Insuffiecient Memory",
                            "Caution: Cannot get instrument and computer memory size to agree",
                            "Errors may occur if read/write to instrument trace attempted"));
    EXPECT_EQ(live->traceSize, 1);
    EXPECT_EQ(live->IsBusy(), 0);
}

// Sizes are limited to 1..32000: 40000 becomes 32000 and 0 becomes 1; the resized trace is filled
// with traceFill, and the catalogue still lists it once.
TEST_F(LiveTraceTest, SetTraceSizeRedefinesAnExistingTrace) {
    live->SetTraceName("SIZED");
    live->traceFill = 0x11;
    live->SetTraceSize(40000);
    EXPECT_EQ(live->traceSize, 32000);
    EXPECT_EQ(stack.Send("TRAC:DEF? \"SIZED\"", true), "32000\n");
    live->SetTraceSize(0);
    EXPECT_EQ(live->traceSize, 1);
    EXPECT_EQ(stack.Send("TRAC:DEF? \"SIZED\"", true), "1\n");
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(1, 0x11));
    EXPECT_EQ(Catalog(), "\"SIZED\"");
}

// A resize the module refuses may already have deleted the module's copy: the host keeps its
// own size and bytes, so the size shown and a file saved agree with the bytes held.
TEST_F(LiveTraceTest, RefusedResizeKeepsTheHostsSizeAndBytes) {
    // The trace is defined with 100 bytes of 7; the injected fault makes the module refuse the
    // resize, which throws while the host keeps its size of 100, its bytes and an idle state.
    live->traceSize = 100;
    live->AllocateTraceBuffer();
    live->traceFill = 7;
    live->SetTraceName("KEPT");
    stack.Send("SIM:FAULt ERRor,-225");
    EXPECT_THROW(live->SetTraceSize(32000), CUserException);
    EXPECT_EQ(live->traceSize, 100);
    EXPECT_EQ(stack.host.traceBuffer.Size(), 100);
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(100, 7));
    EXPECT_EQ(live->IsBusy(), 0);
}

// T is deleted and redefined behind the instrument at size 10; with a refresh of 0 the stored size
// 1 comes back and the index drops to 0, while a refresh of 1 reads 10 from the module, resizes
// the host buffer and, with group width 4, limits the index from 50 to 6.
TEST_F(LiveTraceTest, GetTraceSizeReadsTheModuleAndLimitsTheIndex) {
    live->SetTraceName("T");
    stack.Send("TRAC:DEL \"T\"");
    stack.Send("TRAC:DEF \"T\",10");
    live->traceIndex = 50;
    live->width[0] = 4;
    EXPECT_EQ(live->GetTraceSize(0), 1);
    EXPECT_EQ(live->traceIndex, 0);
    live->traceIndex = 50;
    EXPECT_EQ(live->GetTraceSize(1), 10);
    EXPECT_EQ(live->traceIndex, 6);
    EXPECT_EQ(stack.host.traceBuffer.Size(), 10);
}

// The bytes i*7 wrap at 256; after the send and the fetch the host holds the same 300 bytes, and
// the recorded block appears as a [300 bytes] placeholder.
TEST_F(LiveTraceTest, SendAndFetchRoundTrip) {
    live->traceSize = 300;
    live->AllocateTraceBuffer();
    live->SetTraceName("DATA");
    for (int i = 0; i < 300; ++i) stack.host.traceBuffer.Set(i, static_cast<unsigned char>(i * 7));
    const auto sent = Bytes();
    live->SendTrace();
    live->FillTrace();
    live->FetchTrace();
    EXPECT_EQ(Bytes(), sent);
    EXPECT_THAT(stack.Commands(), Contains(HasSubstr("[300 bytes]")));
}

// Each refusal gives its own message, with an internal name telling apart a send from a fetch; a
// delete of an internal name clears the name, and setting, resizing or re-reading an internal name
// sends nothing.
TEST_F(LiveTraceTest, InternalAndMissingNamesAreNeverSent) {
    std::strcpy(live->traceName, "&RAMP");
    live->SendTrace();
    live->FetchTrace();
    live->traceName[0] = '\0';
    live->SendTrace();
    live->FetchTrace();
    EXPECT_THAT(stack.host.messages,
                ElementsAre("Cannot send internal trace name to instrument",
                            "Cannot get internal trace from instrument",
                            "Please set the Trace Name first", "Please set the Trace Name first"));
    std::strcpy(live->traceName, "&WALKONE");
    live->DeleteTrace();
    EXPECT_STREQ(live->traceName, "");
    live->SetTraceName("&TRIANGLE");
    live->SetTraceSize(5);
    live->GetTraceSize(1);
    EXPECT_THAT(stack.Commands(), IsEmpty());
}

// DeleteTrace removes only the current name, and both deletes leave the current name empty.
TEST_F(LiveTraceTest, DeleteTraceAndDeleteAll) {
    live->SetTraceName("ONE");
    live->SetTraceName("TWO");
    live->DeleteTrace();
    EXPECT_STREQ(live->traceName, "");
    EXPECT_EQ(Catalog(), "\"ONE\"");
    live->SetTraceName("THREE");
    live->DeleteAllTraces();
    EXPECT_STREQ(live->traceName, "");
    EXPECT_EQ(Catalog(), "");
}

// With port 0 as an output the transfer command has no SENS, and as an input it carries SENS; both
// use the group keyword WORD of the two-port group, and the transfer leaves error detection
// suspended.
TEST_F(LiveTraceTest, TransferUsesTheSourceFunctionForOutputsAndMeasureForInputs) {
    live->traceSize = 2;
    live->AllocateTraceBuffer();
    live->SetTraceName("PLAY");
    stack.Commands();
    for (int p = 0; p < 2; ++p) live->width[p] = 2;
    live->direction[0] = 1;
    live->TransferTrace();
    EXPECT_EQ(live->detectionSuspended, 1);
    live->direction[0] = 0;
    live->TransferTrace();
    const auto commands = stack.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_THAT(commands.front(), HasSubstr("DIG:DATA0:WORD:TRAC"));
    EXPECT_EQ(commands.front().find("SENS"), std::string::npos);
    EXPECT_THAT(commands.back(), HasSubstr("SENS"));
    EXPECT_THAT(commands.back(), HasSubstr("DIG:DATA0:WORD:TRAC"));
}

// A self test failure, injected with SIM:TST, throws and empties the result; after DeviceClear the
// loop drains the error queue until code 0, and Reset puts the width back to 1 and sends *RST.
TEST_F(LiveTraceTest, SystemOperations) {
    std::string result;
    live->SelfTest(result);
    EXPECT_EQ(result, "0, Self test passed");
    stack.Send("SIM:TST 5");
    EXPECT_THROW(live->SelfTest(result), CUserException);
    EXPECT_EQ(result, "");
    live->DeviceClear();
    int code = 1;
    std::string message;
    while (code != 0) live->ErrorQuery(code, message);
    EXPECT_EQ(live->QueryOperationComplete(), 1);
    EXPECT_GE(live->ReadStatusByte(), 0);
    live->width[0] = 2;
    live->Reset();
    EXPECT_EQ(live->width[0], 1);
    EXPECT_THAT(stack.Commands(), Contains("*RST"));
}

// The accessors report the host's discovery fields while the session is valid, and -1, -1, Addr
// Unknown and 0 once it is not; sessionValid is put back to 1 before teardown.
TEST_F(LiveTraceTest, AccessorsReportWhatDiscoveryStored) {
    stack.host.slot = 3;
    stack.host.logicalAddress = 24;
    stack.host.resourceName = CLiveStack::kDescriptor;
    stack.host.intfType = 3;
    EXPECT_EQ(live->GetSlot(), 3);
    EXPECT_EQ(live->GetLogicalAddress(), 24);
    EXPECT_EQ(live->GetResourceName(), CLiveStack::kDescriptor);
    EXPECT_EQ(live->GetInterfaceType(), 3);
    live->sessionValid = 0;
    EXPECT_EQ(live->GetSlot(), -1);
    EXPECT_EQ(live->GetLogicalAddress(), -1);
    EXPECT_EQ(live->GetResourceName(), "Addr Unknown");
    EXPECT_EQ(live->GetInterfaceType(), 0);
    live->sessionValid = 1;
}

// A transfer runs with error detection off, so a module refusal would only surface at a later
// operation; a transfer without a trace name fails at once instead, before anything is sent.
// An internal pattern name never reaches the module: the user is told at once.
TEST_F(LiveTraceTest, TransferOfAnInternalNameSendsNothing) {
    // An internal name is refused for both directions, before error detection is suspended and
    // before the instrument turns busy.
    std::strcpy(live->traceName, "&RAMP");
    stack.Commands();
    for (const short direction : {0, 1}) {
        live->direction[0] = direction;
        live->TransferTrace();
    }
    EXPECT_THAT(stack.host.messages, ElementsAre("Cannot send internal trace name to instrument",
                                                 "Cannot send internal trace name to instrument"));
    EXPECT_THAT(stack.Commands(), IsEmpty());
    EXPECT_EQ(live->detectionSuspended, 0);
    EXPECT_EQ(live->IsBusy(), 0);
}

// With no trace name the transfer throws and leaves a nonzero status, and no TRAC command reaches
// the module.
TEST_F(LiveTraceTest, TransferWithoutATraceNameFailsAtOnce) {
    ASSERT_STREQ(live->traceName, "");
    stack.Commands();
    EXPECT_THROW(live->TransferTrace(), CUserException);
    EXPECT_NE(live->GetLastStatus(), 0);
    for (const auto& command : stack.Commands())
        EXPECT_EQ(command.find("TRAC"), std::string::npos) << command;
}

}  // namespace
