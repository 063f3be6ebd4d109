// Identification, reset, self test, status registers and the error queue.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_client.h"

namespace sim::testing {
namespace {

TEST(Common, IdentificationFieldsAreConfigurable) {
    SimClient c;
    EXPECT_EQ(c.Ask("*IDN?").rfind("TALMERE-QUINTON,T5150,", 0), 0u);
    c.module.SetIdentity(Identity{"TALMERE-QUINTON", "T5150", "US1234", "B.02"});
    EXPECT_EQ(c.Ask("*idn?"), "TALMERE-QUINTON,T5150,US1234,B.02");
}

TEST(Common, ResetRestoresPortsButKeepsTracesAndErrors) {
    SimClient c;
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE 5;:DIG:DATA0:BYTE:HAND LEAD;:DIG:FLAG0:POL NEG"));
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE:HAND:DEL 1E-3;:TRAC:DEF \"KEEP\",3"));
    c.Ask("DIG:DATA20:BYTE 1");
    EXPECT_EQ(c.Ask("*RST;DIG:DATA0:BYTE?;BYTE:HAND?;HAND:DEL?;:DIG:FLAG0:POL?;:DIG:IO0?"),
              "0;NONE;2.000000E-06;POS;1");
    EXPECT_EQ(c.Ask("TRAC:CAT?"), "\"KEEP\"");
    EXPECT_EQ(c.NextError(), -114);
}

TEST(Common, SelfTestPassesUnlessTold) {
    SimClient c;
    EXPECT_EQ(c.Ask("*TST?"), "0");
    EXPECT_EQ(c.NextError(), 0);
    EXPECT_TRUE(c.Ok("SIM:TST 3"));
    EXPECT_EQ(c.Ask("*TST?"), "3");
    EXPECT_EQ(c.NextError(), -330);
}

// SIM:POWeron gives a test script a clean module without restarting the server: ports, traces,
// error queue, event register and every SIM setting back to their power-on values.
TEST(Common, PowerOnForgetsEverythingButTheIdentity) {
    SimClient c;
    c.module.SetIdentity(Identity{"TALMERE-QUINTON", "T5150", "US1234", "B.02"});
    c.Ask("*ESR?");
    EXPECT_TRUE(c.Ok("DIG:DATA0:BYTE 5;:TRAC:DEF \"GONE\",3;:SIM:TST 3;:SIM:INP1 7;:SIM:FLAG1 0"));
    EXPECT_TRUE(c.Ok("SIM:TRAC:SIZ 40000;:SIM:FAUL DEL,5,0"));
    c.Ask("DIG:DATA20:BYTE 1");
    EXPECT_TRUE(c.Ok("SIM:POW"));
    EXPECT_EQ(c.Ask("SIM:FAUL?"), "0,0,0,0,0");
    EXPECT_EQ(c.Ask("*ESR?"), "128");
    EXPECT_EQ(c.Ask("SYST:ERR:COUN?"), "0");
    EXPECT_EQ(c.Ask("DIG:DATA0:BYTE?;:TRAC:CAT?;*TST?;:MEAS:DIG:FLAG1?"), "0;;0;1");
    EXPECT_EQ(c.Ask("*IDN?"), "TALMERE-QUINTON,T5150,US1234,B.02");
    EXPECT_EQ(c.NextError(), 0);
}

// *TRG is accepted and changes nothing; SIM:TRAC:SIZ makes TRAC:DEF? report a size of its own.
TEST(Common, TriggerAndReportedTraceSize) {
    SimClient c;
    EXPECT_TRUE(c.Ok("*TRG;:TRAC:DEF \"T\",3"));
    EXPECT_TRUE(c.Ok("SIM:TRAC:SIZ 40000"));
    EXPECT_EQ(c.Ask("TRAC:DEF? \"T\""), "40000");
    EXPECT_TRUE(c.Ok("SIM:TRAC:SIZ AUTO"));
    EXPECT_EQ(c.Ask("TRAC:DEF? \"T\""), "3");
    EXPECT_EQ(c.NextError(), 0);
}

// A harness's set-up through Module::Configure is not recorded and leaves no error behind.
TEST(Common, ConfigureArmsWithoutTrace) {
    SimClient c;
    EXPECT_TRUE(c.module.Configure("SIM:TST 4;:SIM:FAUL NOREP,2"));
    EXPECT_FALSE(c.module.Configure("SIM:TST 99999"));
    EXPECT_FALSE(c.module.Configure("*RST"));
    EXPECT_TRUE(c.module.RecordedCommands().empty());
    EXPECT_EQ(c.module.GetFaults().noReplyCount, 2);
    c.module.ClearFaults();
    EXPECT_EQ(c.Ask("*TST?"), "4");
    EXPECT_EQ(c.NextError(), -330);
    EXPECT_EQ(c.NextError(), 0);
}

TEST(Status, ErrorAvailableBitAndEventRegister) {
    SimClient c;
    EXPECT_EQ(c.Ask("*ESR?"), "128");  // power on
    EXPECT_EQ(c.Ask("*ESR?"), "0");
    EXPECT_EQ(c.Ask("*STB?"), "0");
    c.Ask("BOGUS");
    EXPECT_EQ(c.Ask("*STB?"), "4");
    EXPECT_TRUE(c.Ok("*ESE 32") == false);  // Ok drained the -113 itself
    EXPECT_EQ(c.Ask("*STB?"), "32");        // ESR command-error bit, enabled
    EXPECT_EQ(c.Ask("*SRE 32;*SRE?"), "32");
    EXPECT_EQ(c.Ask("*STB?"), "96");
    EXPECT_EQ(c.Ask("*ESR?"), "32");
    EXPECT_EQ(c.Ask("*STB?"), "0");
    EXPECT_EQ(c.Ask("*OPC;*ESR?"), "1");
    EXPECT_EQ(c.Ask("*OPC?"), "1");
    c.Ask("DIG:DATA0:BYTE 300");
    EXPECT_EQ(c.Ask("*ESR?"), "16");  // execution error
    c.Ask("*ESE 256");
    EXPECT_EQ(c.NextError(), -222);
}

TEST(Status, ClsEmptiesQueueAndRegister) {
    SimClient c;
    c.Ask("BOGUS");
    c.Ask("*CLS");
    EXPECT_EQ(c.Ask("SYST:ERR:COUN?;*ESR?;*STB?"), "0;0;0");
}

TEST(ErrorQueue, OrderTextsAndOverflow) {
    SimClient c;
    EXPECT_EQ(c.Ask("SYST:ERR?"), "0,\"No error\"");
    for (int i = 0; i < 25; ++i) c.Ask("BOGUS");
    EXPECT_EQ(c.Ask("SYST:ERR:COUNT?"), "20");
    for (int i = 0; i < 19; ++i) EXPECT_EQ(c.Ask("SYST:ERR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(c.Ask("SYST:ERR?"), "-350,\"Queue overflow\"");
    EXPECT_EQ(c.Ask("SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(c.Ask("SYST:VERS?"), "1999.0");
}

}  // namespace
}  // namespace sim::testing
