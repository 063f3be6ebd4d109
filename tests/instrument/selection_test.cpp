// The model traits table and the selection accessors the panels change the instrument through.
#include <gtest/gtest.h>

#include "instrument/model_traits.h"
#include "tests/instrument/instrument_test_support.h"

namespace {

// ModelTraitsOf returns a reference into kModelTraits, so rows are compared by address: the module
// model maps to the first row, while the unconfirmed model and any number with no row of its own,
// such as 7, fall to the last row. The module row has 4 ports and does not answer queries; the
// last row does.
TEST(ModelTraits, UnlistedModelsFollowTheLastRowAndWidthsFollowThePort) {
    EXPECT_EQ(&ModelTraitsOf(kModuleModel), &kModelTraits.front());
    EXPECT_EQ(&ModelTraitsOf(kUnconfirmedModel), &kModelTraits.back());
    EXPECT_EQ(&ModelTraitsOf(7), &kModelTraits.back());
    EXPECT_EQ(ModelTraitsOf(kModuleModel).ports, 4);
    EXPECT_FALSE(ModelTraitsOf(kModuleModel).answersQueries);
    EXPECT_TRUE(ModelTraitsOf(kUnconfirmedModel).answersQueries);

    struct Case {
        int model, port, bytes;
        bool offered;
    };
    // Each case asks whether a group of the given byte count may start at the given port. For the
    // unconfirmed model, 12 bytes at port 0 are offered, but 3 bytes are not. An 8-byte group at
    // port 4 is refused even though it would end at 12. At port 11 one byte is offered but two are
    // not, and port 12 is refused even for one byte.
    const Case cases[] = {
        {kModuleModel, 0, 4, true},       {kModuleModel, 0, 8, false},
        {kUnconfirmedModel, 0, 12, true}, {kUnconfirmedModel, 0, 3, false},
        {kUnconfirmedModel, 4, 8, false}, {kUnconfirmedModel, 8, 4, true},
        {kUnconfirmedModel, 6, 2, true},  {kUnconfirmedModel, 11, 2, false},
        {kUnconfirmedModel, 11, 1, true}, {kUnconfirmedModel, 12, 1, false},
    };
    for (const Case& c : cases) {
        // The streamed text names the failing case, because the loop otherwise reports every
        // failure from the same line.
        EXPECT_EQ(ModelTraitsOf(c.model).OffersWidth(c.port, c.bytes), c.offered)
            << "model " << c.model << " port " << c.port << " bytes " << c.bytes;
    }
}

TEST(Selection, EachAccessorKeepsItsFieldInRange) {
    CFakeInstrumentHost host;
    CBareInstrument in{host};
    in.ResetState();

    in.SelectPort(2);
    // Out-of-range requests such as 12 and -1 are ignored rather than clamped, so the port chosen
    // before them stays. SelectBit below clamps instead.
    in.SelectPort(12);
    in.SelectPort(-1);
    EXPECT_EQ(in.currentPort, 2);

    EXPECT_TRUE(in.SetPortWidth(2));
    EXPECT_FALSE(in.SetPortWidth(4));  // 4-byte groups start only at ports 0, 4 and 8
    EXPECT_EQ(in.width[2], 2);
    // The bit is clamped to the width of the current port: 2 bytes give bits 0 to 15, so 40
    // becomes 15. After the port is widened to 8 bytes, 63 is kept.
    in.SelectBit(40);
    EXPECT_EQ(in.currentBit, 15);
    in.SelectBit(-3);
    EXPECT_EQ(in.currentBit, 0);

    in.SelectPort(0);
    EXPECT_FALSE(in.SetPortWidth(8));  // the module stops at 4 bytes
    // The model is changed on the host without a reset, and the next SetPortWidth already sees the
    // new traits.
    host.model = kUnconfirmedModel;
    EXPECT_TRUE(in.SetPortWidth(8));
    in.SelectBit(63);
    EXPECT_EQ(in.currentBit, 63);

    // The fill clamps to 0..255, the index only at 0 from below (24 stays), and the file type to
    // 0..1.
    in.SetTraceFill(300);
    EXPECT_EQ(in.traceFill, 255);
    in.SetTraceFill(-5);
    EXPECT_EQ(in.traceFill, 0);
    in.SetTraceIndex(-8);
    EXPECT_EQ(in.traceIndex, 0);
    in.SetTraceIndex(24);
    EXPECT_EQ(in.traceIndex, 24);
    in.SetTraceFileType(2);
    EXPECT_EQ(in.traceFileType, 1);
    in.SetTraceFileType(0);
    EXPECT_EQ(in.traceFileType, 0);
}

}  // namespace
