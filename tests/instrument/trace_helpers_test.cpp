// The trace helpers and the catalogue parser.
#include <gtest/gtest.h>

#include <new>

#include "tests/instrument/instrument_test_support.h"

namespace {

// Each test starts from ResetState, which, as ResetAllocatesOneByte shows, asks the host for a
// one-byte trace buffer. Allocation request logs and sizes therefore always begin with that
// request.
class TraceHelpers : public ::testing::Test {
protected:
    void SetUp() override { in.ResetState(); }
    CFakeInstrumentHost host;
    CBareInstrument in{host};
};

// ---- StoreTraceName ----

TEST_F(TraceHelpers, StoreTraceNameUpperCasesAndTrims) {
    // Blanks are trimmed from both ends, the inner blank is kept, and letters are upper-cased.
    in.StoreTraceName("  ab x  ");
    EXPECT_STREQ(in.traceName, "AB X");
}

TEST_F(TraceHelpers, StoreTraceNameOnlyBlanksIsEmpty) {
    in.StoreTraceName("   ");
    EXPECT_STREQ(in.traceName, "");
    in.StoreTraceName(" ");
    EXPECT_STREQ(in.traceName, "");
    in.StoreTraceName("");
    EXPECT_STREQ(in.traceName, "");
}

// A name beginning with & counts as internal here and is then not sendable, even though it is not
// empty.
TEST_F(TraceHelpers, StoreTraceNameInternalPattern) {
    in.StoreTraceName("&walkone");
    EXPECT_STREQ(in.traceName, "&WALKONE");
    EXPECT_TRUE(in.TraceNameInternal());
    EXPECT_FALSE(in.TraceNameSendable());
}

TEST_F(TraceHelpers, StoreTraceNameKeepsOtherCharacters) {
    in.StoreTraceName("a1_b-2.z");
    EXPECT_STREQ(in.traceName, "A1_B-2.Z");
}

// Leading blanks are trimmed before the 12-character limit is counted, so the third input keeps
// all twelve letters.
TEST_F(TraceHelpers, StoreTraceNameIsBoundedToTwelveCharacters) {
    in.StoreTraceName("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(in.traceName, "ABCDEFGHIJKL");
    in.StoreTraceName("abcdefghijk mnop");  // cut after a blank: the blank goes too
    EXPECT_STREQ(in.traceName, "ABCDEFGHIJK");
    in.StoreTraceName("   abcdefghijkl   ");
    EXPECT_STREQ(in.traceName, "ABCDEFGHIJKL");
}

// After a reset the name is empty and not sendable. Storing a name makes it sendable, and
// ClearTraceName empties it again.
TEST_F(TraceHelpers, TraceNameTests) {
    EXPECT_TRUE(in.TraceNameEmpty());
    EXPECT_FALSE(in.TraceNameSendable());
    in.StoreTraceName("alpha");
    EXPECT_TRUE(in.TraceNameSendable());
    in.ClearTraceName();
    EXPECT_TRUE(in.TraceNameEmpty());
}

// ---- ClampTraceSize ----

TEST(ClampTraceSize, Limits) {
    // Sizes clamp to 1..32000. Both ends of the int range are checked, so the clamp must compare
    // values rather than do arithmetic that could overflow.
    EXPECT_EQ(CInstrument::ClampTraceSize(0), 1);
    EXPECT_EQ(CInstrument::ClampTraceSize(-5), 1);
    EXPECT_EQ(CInstrument::ClampTraceSize(1), 1);
    EXPECT_EQ(CInstrument::ClampTraceSize(17), 17);
    EXPECT_EQ(CInstrument::ClampTraceSize(31999), 31999);
    EXPECT_EQ(CInstrument::ClampTraceSize(32000), 32000);
    EXPECT_EQ(CInstrument::ClampTraceSize(32001), 32000);
    EXPECT_EQ(CInstrument::ClampTraceSize(40000), 32000);
    EXPECT_EQ(CInstrument::ClampTraceSize(INT32_MIN), 1);
    EXPECT_EQ(CInstrument::ClampTraceSize(INT32_MAX), 32000);
}

// ---- AllocateTraceBuffer / FillTrace ----

TEST_F(TraceHelpers, ResetAllocatesOneByte) {
    EXPECT_EQ(host.traceBuffer.Size(), 1);
    EXPECT_EQ(in.traceSize, 1);
    // The host logs every size it was asked for. Here only the one-byte request from ResetState
    // has been made.
    EXPECT_EQ(host.allocationRequests, std::vector<int>({1}));
}

TEST_F(TraceHelpers, NewTraceBytesAreDefinedWhateverTheMemoryHeld) {
    // leftoverByte stands in for stale contents of fresh memory. Each new buffer must still read
    // as zeros, both the one made by reset and the 100-byte one.
    host.leftoverByte = 0xA5;
    in.ResetState();
    EXPECT_EQ(host.traceBuffer.Get(0), 0);
    in.traceSize = 100;
    in.AllocateTraceBuffer();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(host.traceBuffer.Get(i), 0) << "byte " << i;
}

TEST_F(TraceHelpers, AllocateTraceBufferGivesTraceSizeBytes) {
    in.traceSize = 32000;
    in.AllocateTraceBuffer();
    EXPECT_EQ(host.traceBuffer.Size(), 32000);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TraceHelpers, FillTraceSetsEveryByteToLowEightBitsOfFill) {
    in.traceSize = 100;
    in.AllocateTraceBuffer();
    // Only the low eight bits of the fill are stored: 0x1A5 gives 0xA5, and -1 gives 0xFF.
    in.traceFill = 0x1A5;
    in.FillTrace();
    for (unsigned char b : host.traceBuffer.Bytes()) EXPECT_EQ(b, 0xA5);
    in.traceFill = -1;
    in.FillTrace();
    for (unsigned char b : host.traceBuffer.Bytes()) EXPECT_EQ(b, 0xFF);
}

// One failed request shows a message and retries with the width of the current port as the size.
// With width[0] = 4, the request log is 1 (reset), 20000 (failed) and 4 (retry), and traceSize
// becomes 4. The message text is compared exactly as the host received it.
TEST_F(TraceHelpers, FirstAllocationFailureShrinksToOneEntry) {
    in.currentPort = 0;
    in.width[0] = 4;
    in.traceSize = 20000;
    host.failAllocations = 1;
    in.AllocateTraceBuffer();
    EXPECT_EQ(host.messages, std::vector<std::string>({"Insuffiecient Memory"}));
    EXPECT_EQ(in.traceSize, 4);
    EXPECT_EQ(host.traceBuffer.Size(), 4);
    EXPECT_EQ(host.allocationRequests, std::vector<int>({1, 20000, 4}));
}

// When the retry fails too, std::bad_alloc propagates after a single message. The 8-byte buffer
// filled with 0x42 survives unchanged at the same address, and traceSize is put back to 8.
TEST_F(TraceHelpers, SecondAllocationFailureKeepsPreviousBufferAndThrows) {
    in.traceSize = 8;
    in.AllocateTraceBuffer();
    in.traceFill = 0x42;
    in.FillTrace();
    const unsigned char* before = host.traceBuffer.Data();

    in.width[0] = 2;
    in.traceSize = 30000;
    host.failAllocations = 2;
    EXPECT_THROW(in.AllocateTraceBuffer(), std::bad_alloc);
    EXPECT_EQ(host.messages.size(), 1u);
    // The previous buffer is kept and traceSize describes it again.
    EXPECT_EQ(host.traceBuffer.Data(), before);
    EXPECT_EQ(host.traceBuffer.Size(), 8);
    EXPECT_EQ(in.traceSize, 8);
    for (unsigned char b : host.traceBuffer.Bytes()) EXPECT_EQ(b, 0x42);
    // Everything afterwards stays within the kept buffer.
    in.FillTrace();
    // Index 7 is the last byte of the kept buffer, and index 8 is past it, so it reads 0.
    EXPECT_EQ(in.GetTraceByte(7), 0x42);
    EXPECT_EQ(in.GetTraceByte(8), 0);
}

TEST_F(TraceHelpers, DoubleFailureWithoutAnyBufferTouchesNothing) {
    // Release leaves the host with no buffer at all. After both requests fail, traceSize is 0, and
    // fill, write and read must all do nothing or return 0.
    host.traceBuffer.Release();
    in.traceSize = 5;
    host.failAllocations = 2;
    EXPECT_THROW(in.AllocateTraceBuffer(), std::bad_alloc);
    EXPECT_EQ(in.traceSize, 0);
    in.FillTrace();  // must not touch a missing buffer
    in.SetTraceByte(1, 0);
    EXPECT_EQ(in.GetTraceByte(0), 0);
}

TEST_F(TraceHelpers, AccessorsStayInsideTheBufferEvenIfTraceSizeLies) {
    // The base SetTraceSize only stores the size; the bytes stay bounded by the real buffer.
    in.SetTraceSize(50);
    in.traceFill = 7;
    in.FillTrace();
    in.SetTraceByte(1, 10);
    EXPECT_EQ(in.GetTraceByte(10), 0);
    EXPECT_EQ(host.traceBuffer.Size(), 1);
    EXPECT_EQ(host.traceBuffer.Get(0), 7);
}

// ---- GetTraceByte / SetTraceByte ----

TEST_F(TraceHelpers, TraceByteAtOrBeyondTheEnd) {
    // With a 2-byte buffer, index 2 is one past the end: reading it gives 0 and writing it changes
    // neither byte. The arguments of SetTraceByte are the value first and then the index.
    in.traceSize = 2;
    in.AllocateTraceBuffer();
    in.traceFill = 0;
    in.FillTrace();
    EXPECT_EQ(in.GetTraceByte(2), 0);
    in.SetTraceByte(0x41, 2);
    EXPECT_EQ(host.traceBuffer.Get(0), 0);
    EXPECT_EQ(host.traceBuffer.Get(1), 0);
    in.SetTraceByte(0x41, 1);
    EXPECT_EQ(in.GetTraceByte(1), 0x41);
}

// Bytes are stored unsigned but read back as signed: 0xFF reads -1 and 0x80 reads -128, so a
// display adds 256 to negative values.
TEST_F(TraceHelpers, TraceByteIsSignExtended) {
    in.traceSize = 4;
    in.AllocateTraceBuffer();
    in.SetTraceByte(0xFF, 0);
    in.SetTraceByte(0x80, 1);
    in.SetTraceByte(0x7F, 2);
    in.SetTraceByte(0, 3);
    EXPECT_EQ(in.GetTraceByte(0), -1);
    EXPECT_EQ(in.GetTraceByte(0) + 256, 255);  // how the panel displays it
    EXPECT_EQ(in.GetTraceByte(1), -128);
    EXPECT_EQ(in.GetTraceByte(2), 127);
    EXPECT_EQ(in.GetTraceByte(3), 0);
}

// Values are clamped to -128..255 before being stored: 300 stores 255, -1 stores 0xFF, and -500
// becomes -128, stored as 0x80.
TEST_F(TraceHelpers, SetTraceByteClampsTheValue) {
    in.traceSize = 3;
    in.AllocateTraceBuffer();
    in.SetTraceByte(300, 0);
    in.SetTraceByte(-1, 1);
    in.SetTraceByte(-500, 2);
    EXPECT_EQ(host.traceBuffer.Get(0), 255);
    EXPECT_EQ(host.traceBuffer.Get(1), 0xFF);
    EXPECT_EQ(host.traceBuffer.Get(2), 0x80);
}

// Indexes count from traceIndex: with traceIndex 4, index 0 reads buffer byte 4, and index 5 reads
// byte 9, the last one. Index 6 would be byte 10, past the end, so it reads 0, and writing index 2
// lands on byte 6.
TEST_F(TraceHelpers, TraceByteGoesThroughTraceIndex) {
    in.traceSize = 10;
    in.AllocateTraceBuffer();
    for (int i = 0; i < 10; ++i) host.traceBuffer.Set(i, static_cast<unsigned char>(i));
    in.traceIndex = 4;
    EXPECT_EQ(in.GetTraceByte(0), 4);
    EXPECT_EQ(in.GetTraceByte(5), 9);
    EXPECT_EQ(in.GetTraceByte(6), 0);
    in.SetTraceByte(0x33, 2);
    EXPECT_EQ(host.traceBuffer.Get(6), 0x33);
    in.traceIndex = 0;
    EXPECT_EQ(in.GetTraceByte(-1), 0);  // before the start
    in.SetTraceByte(1, -1);
    EXPECT_EQ(in.GetTraceByte(0), 0);
    // traceIndex plus the index would exceed INT32_MAX, and the result must still be an
    // out-of-range 0.
    in.traceIndex = INT32_MAX;
    EXPECT_EQ(in.GetTraceByte(INT32_MAX), 0);  // no overflow
}

// ---- ParseDecimal / ParseHexDigits ----

TEST(ParseDecimal, Table) {
    // The cases show that the parse skips text up to the first number, so "abc-12x5" gives -12 and
    // "a1b2" gives 1. It stops at the first non-digit after that, so "12 34" gives 12. A sign must
    // be followed directly by a digit: "--5" and "x-" give 0. Values wrap in 32 bits: 4294967297
    // is 2^32 + 1, which gives 1.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"abc-12x5", -12},
        {"  42  ", 42},
        {"42", 42},
        {"", 0},
        {"-", 0},
        {"--5", 0},
        {"x-", 0},
        {"0", 0},
        {"007", 7},
        {"-0", 0},
        {"12 34", 12},
        {"+5", 5},
        {"a1b2", 1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"4294967297", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CInstrument::ParseDecimal(c.text), c.value) << c.text;
}

// Every hex digit anywhere in the text is collected, and anything else is skipped. So "1 2 3"
// gives 0x123, "G1" gives 1, and "0x1F" reads the digits 0, 1 and F. Results wrap in 32 bits:
// "FFFFFFFF" gives -1, and "100000001" gives 1.
TEST(ParseHexDigits, Table) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"FF", 255},      {"ff", 255},      {"0x1F", 0x1F},
        {"", 0},          {"zz", 0},        {"1 2 3", 0x123},
        {"aBc", 0xABC},   {"G1", 1},        {"7FFFFFFF", 0x7FFFFFFF},
        {"FFFFFFFF", -1}, {"100000001", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CInstrument::ParseHexDigits(c.text), c.value) << c.text;
}

// ---- NextCatalogEntry ----

TEST(CatalogListsName, WholeEntriesOnly) {
    // Only a whole quoted entry matches: a prefix, a suffix, an empty name or a bare quote is not
    // listed, and an empty catalogue lists nothing.
    const std::string catalog = "\"ALPHA\",\"RAMP1\",\"B\"";
    const struct {
        const char* name;
        bool listed;
    } cases[] = {{"ALPHA", true}, {"ALP", false},  {"RAMP", false}, {"RAMP1", true},
                 {"B", true},     {"LPHA", false}, {"", false},     {"\"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CInstrument::CatalogListsName(catalog, c.name), c.listed) << c.name;
    }
    EXPECT_FALSE(CInstrument::CatalogListsName("", "ALPHA"));
}

// Each call removes the first entry and its following comma from the catalogue and returns the
// name without quotes. Once the catalogue is empty, the name comes back empty.
TEST(NextCatalogEntry, TwoNames) {
    std::string catalog = "\"ALPHA\",\"BETA\"";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "ALPHA");
    EXPECT_EQ(catalog, "\"BETA\"");
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "BETA");
    EXPECT_EQ(catalog, "");
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog, "");
}

// A name cut at 12 characters also empties the catalogue, so the following entry NEXT is lost.
TEST(NextCatalogEntry, NameLongerThanTwelveIsCutAndEndsTheCatalogue) {
    std::string catalog = "\"ABCDEFGHIJKLMNOP\",\"NEXT\"";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "ABCDEFGHIJKL");
    EXPECT_EQ(catalog, "");
}

TEST(NextCatalogEntry, NameOfExactlyTwelve) {
    std::string catalog = "\"ABCDEFGHIJKL\",\"NEXT\"";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "ABCDEFGHIJKL");
    EXPECT_EQ(catalog, "\"NEXT\"");
}

TEST(NextCatalogEntry, NoLeadingQuote) {
    std::string catalog = "ALPHA,\"BETA\"";
    // The name is overwritten even when nothing can be read: the "old" value does not survive.
    std::string name = "old";
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog, "");
    catalog = "";
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog, "");
}

TEST(NextCatalogEntry, OtherCharacterAfterTheQuoteEndsTheCatalogue) {
    // Anything after the closing quote other than a comma ends the catalogue, so BETA is never
    // read.
    std::string catalog = "\"ALPHA\" ,\"BETA\"";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "ALPHA");
    EXPECT_EQ(catalog, "");
}

TEST(NextCatalogEntry, UnterminatedQuote) {
    // Without a closing quote, the rest of the text becomes the name.
    std::string catalog = "\"ALP";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "ALP");
    EXPECT_EQ(catalog, "");
    catalog = "\"";
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog, "");
}

TEST(NextCatalogEntry, EmptyNameAndTrailingComma) {
    // An empty entry gives an empty name while the catalogue still holds text. A trailing comma
    // after the last entry is dropped along with it.
    std::string catalog = "\"\",\"X\",";
    std::string name;
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(catalog, "\"X\",");
    CInstrument::NextCatalogEntry(catalog, name);
    EXPECT_EQ(name, "X");
    EXPECT_EQ(catalog, "");
}

TEST(NextCatalogEntry, OnlyTheFirst255CharactersCount) {
    // 40 entries of 7 characters ("Nxxx" in quotes and a comma): 280 characters.
    std::string catalog;
    for (int i = 0; i < 40; ++i) catalog += "\"N" + std::to_string(100 + i) + "\",";
    ASSERT_GT(catalog.size(), 255u);
    std::vector<std::string> names;
    std::string name;
    // The guard caps the loop at 100 calls in case the catalogue never empties. Empty names are
    // skipped so that only entries read are counted.
    for (int guard = 0; guard < 100 && !catalog.empty(); ++guard) {
        CInstrument::NextCatalogEntry(catalog, name);
        if (!name.empty()) names.push_back(name);
        // The first call already cuts the catalogue to at most 255 characters, so the size check
        // holds from then on.
        EXPECT_LE(catalog.size(), 255u);
    }
    // 255 / 7 = 36 whole entries; the 37th is cut within its quotes.
    ASSERT_EQ(names.size(), 37u);
    EXPECT_EQ(names.front(), "N100");
    // 36 whole entries fill 252 characters. Characters 253 to 255 hold the quote, N and 1 of the
    // 37th entry, which gives N1.
    EXPECT_EQ(names[35], "N135");
    EXPECT_EQ(names[36], "N1");  // cut by the 255-character limit
}

}  // namespace
