// The trace panel driven through the headless presenter: what the fields show, the commit
// rule, the entry window, the patterns, trace files, the instrument buttons and the
// catalogue selection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/combo_box.h"
#include "framework/edit.h"
#include "resources/resource_ids.h"
#include "tests/panels_trace/trace_panel_harness.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The built-in pattern names, in the order the catalogue lists them after any module names.
const Strings kPatternNames{"&RAMP", "&TRIANGLE", "&WALKONE"};

// A trace of the given size and port width, defined before the panel opens.
auto Trace(int size, int width, int port = 0) {
    // Runs inside the app constructor before the panel opens. The width is stored on each of the
    // `width` ports from `port` on, stopping at kPortCount. The size goes through SetTraceSize,
    // and the constructor discards the log line that call makes.
    return [=](CTraceTestInstrument& in) {
        in.currentPort = static_cast<short>(port);
        for (int p = port; p < port + width && p < kPortCount; ++p)
            in.width[static_cast<std::size_t>(p)] = static_cast<short>(width);
        in.SetTraceSize(size);
    };
}

// Reads the edit control's text limit, the most characters the user may type.
int EditLimit(CTracePanelTestApp& app, int id) {
    return DynamicDowncast<CEdit>(app.Ui().FindControl(id))->GetLimitText();
}

TEST(TracePanelSetUp, ShowsTheStoredTrace) {
    CTracePanelTestApp app(5150, Trace(1, 1));
    // The constructor took the log right after prepare, so an empty log means opening the panel
    // sent nothing to the instrument.
    EXPECT_EQ(app.In().Take(), Strings{});
    EXPECT_EQ(app.Text(IDC_TRACE_TITLE), "Trace Panel");
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "");
    EXPECT_EQ(app.Text(IDC_TRACE_SIZE), "1");
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "0");
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "0");
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "00");
    EXPECT_EQ(app.Text(IDC_ROW2_CHR), "<0>");
    // Rows 2 and 3 lie past a one-byte trace, so their index labels show dashes.
    EXPECT_EQ(app.Text(IDC_ROW2_INDEX), "- - - -");
    EXPECT_EQ(app.Text(IDC_ROW3_INDEX), "- - - -");
    EXPECT_EQ(app.Text(IDC_MEAS_APPLY), "Measure");
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "Binary");
    EXPECT_EQ(app.Ui().ListEntries(IDC_TRACE_PORT), (Strings{" 0", " 1", " 2", " 3"}));
    EXPECT_EQ(app.Ui().ListSelection(IDC_TRACE_PORT), 0);
    EXPECT_EQ(app.Ui().ScrollRange(IDC_TRACE_FILL_SPIN), (std::pair<int, int>{0, 255}));
    EXPECT_EQ(app.Ui().ScrollRange(IDC_TRACE_INDEX_SPIN), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(EditLimit(app, IDC_TRACE_NAME), 12);
    EXPECT_EQ(EditLimit(app, IDC_TRACE_SIZE), 8);
    EXPECT_EQ(EditLimit(app, IDC_TRACE_INDEX), 8);
    EXPECT_EQ(EditLimit(app, IDC_TRACE_FILL), 3);
    // Two hex digits for the one byte of a width-1 entry.
    EXPECT_EQ(EditLimit(app, IDC_ROW1_HEX), 2);
    EXPECT_EQ(app.WaitCursorCount(), 0);
}

TEST(TracePanelSetUp, ModelZeroOffersEveryPortAndOutputsSayApply) {
    CTracePanelTestApp app(0, [](CTraceTestInstrument& in) {
        in.currentPort = 9;
        in.direction[9] = 1;
        in.traceFileType = 1;
    });
    // Model 0 lists 12 ports. Direction 1 on the current port makes the button read Apply, and
    // traceFileType 1 shows ASCII-Hex.
    EXPECT_EQ(app.Ui().ListEntries(IDC_TRACE_PORT).size(), 12u);
    EXPECT_EQ(app.Ui().ListEntries(IDC_TRACE_PORT).back(), "11");
    EXPECT_EQ(app.Ui().ListSelection(IDC_TRACE_PORT), 9);
    EXPECT_EQ(app.Text(IDC_MEAS_APPLY), "Apply");
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "ASCII-Hex");
}

TEST(TracePanelFields, FillIsClampedAndTakesOnlyDigits) {
    CTracePanelTestApp app(5150, Trace(1, 1));
    // Values above 255 become 255. Non-digits are dropped, so "2a5" gives 25 and "x" gives 0.
    app.Enter(IDC_TRACE_FILL, "300");
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "255");
    EXPECT_EQ(app.Ui().ScrollPos(IDC_TRACE_FILL_SPIN), 255);
    EXPECT_EQ(app.In().traceFill, 255);
    app.Enter(IDC_TRACE_FILL, "2a5");
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "25");
    EXPECT_EQ(app.In().traceFill, 25);
    app.Enter(IDC_TRACE_FILL, "x");
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "0");
    EXPECT_EQ(app.Bytes(), Bytes{0});  // the trace bytes are not touched by the fill value
}

TEST(TracePanelFields, FillScrollBarStepsAndStopsAtItsEnds) {
    CTracePanelTestApp app;
    // Each up click raises the fill by one. The third down click is held at zero.
    ASSERT_TRUE(app.Ui().ClickScrollUp(IDC_TRACE_FILL_SPIN));
    ASSERT_TRUE(app.Ui().ClickScrollUp(IDC_TRACE_FILL_SPIN));
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "2");
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_TRACE_FILL_SPIN));
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_TRACE_FILL_SPIN));
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_TRACE_FILL_SPIN));
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "0");
    EXPECT_EQ(app.In().traceFill, 0);
}

TEST(TracePanelFields, SizeIsCommittedOnEnterOnly) {
    CTracePanelTestApp app;
    // Typing without Enter commits nothing: the fetch runs and the field is shown again as 1.
    app.Type(IDC_TRACE_SIZE, "40");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_GET_TRACE));
    EXPECT_EQ(app.Text(IDC_TRACE_SIZE), "1");
    EXPECT_EQ(app.In().Take(), Strings{"FetchTrace"});

    // Non-digits drop out, so "1x6" commits 16, and the index scroll range becomes 0 to size minus
    // one.
    app.Enter(IDC_TRACE_SIZE, "1x6");
    EXPECT_EQ(app.In().Take(), Strings{"SetTraceSize 16"});
    EXPECT_EQ(app.Text(IDC_TRACE_SIZE), "16");
    EXPECT_EQ(app.Ui().ScrollRange(IDC_TRACE_INDEX_SPIN), (std::pair<int, int>{0, 15}));
    EXPECT_TRUE(app.Panel().IsWindow());  // Enter never closes the panel
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_TRACE_SIZE);

    // Sizes are clamped to 1..32000. After Backspace the commit gives 1, not a shortened 3200.
    app.Enter(IDC_TRACE_SIZE, "99999");
    EXPECT_EQ(app.Text(IDC_TRACE_SIZE), "32000");
    app.Ui().FocusControl(IDC_TRACE_SIZE);
    app.Ui().PressKey(VK_BACK);
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Text(IDC_TRACE_SIZE), "1");
}

TEST(TracePanelFields, AltOnSizeAsksTheModule) {
    CTracePanelTestApp app;
    // Holding Alt while the size field takes the focus asks the module for the size (GetTraceSize
    // with refresh 1), and the focus moves on to the title.
    app.Ui().HoldAlt();
    app.Ui().FocusControl(IDC_TRACE_SIZE);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.In().Take(), Strings{"GetTraceSize 1"});
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_TRACE_TITLE);

    // failOn makes the named call fail, and the panel reports the timeout status.
    app.In().failOn = "GetTraceSize";
    app.Ui().HoldCtrl();  // Ctrl counts as Alt
    app.Ui().FocusControl(IDC_TRACE_SIZE);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.reported, std::vector<int>{kStatusTimeout});
}

TEST(TracePanelFields, NameCommitDefinesTheTraceAndMovesTheFocus) {
    CTracePanelTestApp app(5150, Trace(4, 1));
    // The instrument gets the text as typed, with spaces and case kept. The field shows it trimmed
    // and in capitals.
    app.Enter(IDC_TRACE_NAME, "  alpha ");
    EXPECT_EQ(app.In().Take(), Strings{"SetTraceName   alpha "});
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "ALPHA");
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_TRACE_TITLE);

    app.In().failOn = "SetTraceName";
    app.Enter(IDC_TRACE_NAME, "beta");
    EXPECT_EQ(app.reported, std::vector<int>{kStatusTimeout});
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "ALPHA");  // reshown from what the instrument holds
}

TEST(TracePanelFields, LeavingOrClickingTheBackgroundDiscardsTyping) {
    CTracePanelTestApp app(5150, Trace(8, 1));
    // A click on the panel background drops the typed fill and moves the focus to the title.
    app.Type(IDC_TRACE_FILL, "77");
    app.Ui().ClickBackground(app.Panel(), CPoint(3, 3));
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "0");
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_TRACE_TITLE);

    // Moving the focus to another field drops uncommitted row text in the same way, so no typed
    // byte reaches the trace.
    app.Type(IDC_ROW2_HEX, "AB");
    app.Ui().FocusControl(IDC_TRACE_INDEX);
    EXPECT_EQ(app.Text(IDC_ROW2_HEX), "00");
    app.Type(IDC_TRACE_INDEX, "5");
    app.Ui().ClickBackground(app.Panel(), CPoint(3, 3));
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "0");
    EXPECT_EQ(app.Bytes(), Bytes(8, 0));
}

TEST(TracePanelPort, PortChangeSetsLimitsAndRealignsTheIndex) {
    // Ports 2 to 5 get width 4 and port 2 gets direction 1. Choosing port 2 realigns the stored
    // index 6 down to 4, gives the row fields room for 8 hex digits and labels the next rows 8 and
    // 12.
    CTracePanelTestApp app(5150, [](CTraceTestInstrument& in) {
        in.SetTraceSize(20);
        in.traceIndex = 6;
        for (int p = 2; p < 6; ++p) in.width[static_cast<std::size_t>(p)] = 4;
        in.direction[2] = 1;
    });
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "6");
    ASSERT_TRUE(app.Ui().ChooseListIndex(IDC_TRACE_PORT, 2));
    EXPECT_EQ(app.In().currentPort, 2);
    EXPECT_EQ(EditLimit(app, IDC_ROW3_HEX), 8);
    EXPECT_EQ(app.Text(IDC_MEAS_APPLY), "Apply");
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "4");
    EXPECT_EQ(app.Text(IDC_ROW2_INDEX), "8");
    EXPECT_EQ(app.Text(IDC_ROW3_INDEX), "12");
}

TEST(TracePanelEntries, RowsShowHexAndCharacters) {
    CTracePanelTestApp app(5150, Trace(6, 2));
    app.SetBytes({0x11, 0x22, 0x41, 0x00, 0x55, 0x66});
    // SetBytes changes the buffer without the panel knowing, so the index and the rows are shown
    // again by hand.
    app.Panel().ShowIndex();
    for (int r = 0; r < 3; ++r) app.Panel().ShowRow(r);
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "1122");
    EXPECT_EQ(app.Text(IDC_ROW2_HEX), "4100");
    EXPECT_EQ(app.Text(IDC_ROW2_CHR), "A<0>");
    EXPECT_EQ(app.Text(IDC_ROW3_HEX), "5566");
    EXPECT_EQ(app.Text(IDC_ROW2_INDEX), "2");
    EXPECT_EQ(app.Text(IDC_ROW3_INDEX), "4");
}

TEST(TracePanelEntries, InsertAndDeleteHeldWhileFocusingIndex) {
    CTracePanelTestApp app(5150, Trace(6, 2));
    app.SetBytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    // Holding Insert while the index field takes the focus inserts at index 0. This brings the
    // last entry 55 66 to the front and moves the focus to the title.
    app.Ui().HoldInsert();
    app.Ui().FocusControl(IDC_TRACE_INDEX);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.Bytes(), (Bytes{0x55, 0x66, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "5566");
    EXPECT_EQ(app.Ui().FocusedControlId(), IDC_TRACE_TITLE);

    app.SetBytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    // Holding Delete in the same way moves the entry at the index, 11 22, to the end.
    app.Ui().HoldDelete();
    app.Ui().FocusControl(IDC_TRACE_INDEX);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.Bytes(), (Bytes{0x33, 0x44, 0x55, 0x66, 0x11, 0x22}));

    app.Ui().FocusControl(IDC_TRACE_INDEX);  // neither key: nothing happens
    EXPECT_EQ(app.Bytes(), (Bytes{0x33, 0x44, 0x55, 0x66, 0x11, 0x22}));
}

TEST(TracePanelEntries, IndexLimitsPerWidth) {
    struct Case {
        int width, size;
        const char* typed;
        const char* shown;
    };
    // The same rule as CommitTraceIndex: widths 1, 2 and 4 are capped three rows before the end,
    // while widths 8 and 12 are only aligned, so 99 becomes 96.
    const Case cases[] = {
        {1, 10, "9", "7"},    {2, 10, "9", "4"},     {4, 10, "9", "0"},
        {8, 100, "99", "96"}, {12, 100, "99", "96"},
    };
    for (const Case& c : cases) {
        CTracePanelTestApp app(0, Trace(c.size, c.width));
        app.Enter(IDC_TRACE_INDEX, c.typed);
        EXPECT_EQ(app.Text(IDC_TRACE_INDEX), c.shown) << "width " << c.width;
    }
}

TEST(TracePanelEntries, WideEntryPastTheEndShowsZerosAndNoIndexLabels) {
    CTracePanelTestApp app(0, Trace(100, 8));
    // 99 commits as 96, the start of the last entry. The rows after it lie past the end, so they
    // show zeros and dashed labels.
    app.Enter(IDC_TRACE_INDEX, "99");
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "00000000");
    EXPECT_EQ(app.Text(IDC_ROW2_HEX), "00000000");
    EXPECT_EQ(app.Text(IDC_ROW2_CHR), "<0><0><0><0>");
    EXPECT_EQ(app.Text(IDC_ROW2_INDEX), "- - - -");
    EXPECT_EQ(app.Text(IDC_ROW3_INDEX), "- - - -");
}

TEST(TracePanelEntries, IndexScrollBarUpArrowIncreasesTheIndex) {
    CTracePanelTestApp app(5150, Trace(10, 2));
    // Each up click adds one width, here 2. The index stops at 4, the limit for width 2 and size
    // 10, and a down click takes 2 off.
    ASSERT_TRUE(app.Ui().ClickScrollUp(IDC_TRACE_INDEX_SPIN));
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "2");
    EXPECT_EQ(app.Ui().ScrollPos(IDC_TRACE_INDEX_SPIN), 2);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app.Ui().ClickScrollUp(IDC_TRACE_INDEX_SPIN));
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "4");
    ASSERT_TRUE(app.Ui().ClickScrollDown(IDC_TRACE_INDEX_SPIN));
    EXPECT_EQ(app.Text(IDC_TRACE_INDEX), "2");
}

TEST(TracePanelEntries, RowCommitTakesDigitsFromTheLeft) {
    CTracePanelTestApp app(5150, Trace(6, 2));
    // The rows are the entries at 0, 2 and 4, each filled from the left, so "A" gives A0 00 and
    // "zz" gives 00 00.
    app.Enter(IDC_ROW1_HEX, "A");
    app.Enter(IDC_ROW2_HEX, "123");
    app.Enter(IDC_ROW3_HEX, "zz");
    EXPECT_EQ(app.Bytes(), (Bytes{0xA0, 0x00, 0x12, 0x30, 0x00, 0x00}));
    EXPECT_EQ(app.Text(IDC_ROW2_HEX), "1230");
}

TEST(TracePanelEntries, RowCommitOnWidthOneWithALetter) {
    CTracePanelTestApp app(5150, Trace(3, 1));
    // The field's limit of two characters stops typing at "7g"; a longer text still commits
    // its first digits.
    app.Enter(IDC_ROW2_HEX, "7g8");
    // Typing was cut to "7g", which gives 0x70. SetDlgItemText below puts the full text in, past
    // the limit.
    EXPECT_EQ(app.Bytes(), (Bytes{0x00, 0x70, 0x00}));
    app.Ui().FocusControl(IDC_ROW2_HEX);
    app.Panel().SetDlgItemText(IDC_ROW2_HEX, "7g8");
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Bytes(), (Bytes{0x00, 0x78, 0x00}));
}

TEST(TracePanelPatterns, ReadRunsTheNamedPatternFromByteZero) {
    CTracePanelTestApp app(5150, Trace(20, 1));
    // The name is upper-cased to &WALKONE. Its bytes repeat every 9: a zero, then one bit walking
    // from bit 0 to bit 7.
    app.Enter(IDC_TRACE_NAME, "&walkone");
    app.Enter(IDC_TRACE_INDEX, "8");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Bytes(), (Bytes{0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00,
                                  0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x00, 0x01}));
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "80");  // rows show from the index on
    EXPECT_EQ(app.Messages(), Strings{});

    // An unknown name after & brings up the not-recognized message.
    app.Enter(IDC_TRACE_NAME, "&SINE");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Messages(), Strings{"& Option not recognized."});
}

TEST(TracePanelPatterns, RampKeepsAPartialLastEntry) {
    CTracePanelTestApp app(5150, Trace(7, 2));
    // With width 2 and size 7, the ramp writes 0, 1 and 2 as two-byte values, high byte first. It
    // leaves byte 6, the partial entry, at 0xEE.
    app.SetBytes(Bytes(7, 0xEE));
    app.Enter(IDC_TRACE_NAME, "&ramp");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Bytes(), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0xEE}));
}

// Trace files are made in a fresh current directory.
class TracePanelFiles : public ::testing::Test {
protected:
    // The panel writes and reads names relative to the current folder. Each test therefore
    // switches into a fresh folder, and TearDown switches back before deleting it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "trace_panel_files.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_old = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_old);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    static std::string Get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Put(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    fs::path m_dir;
    fs::path m_old;
};

TEST_F(TracePanelFiles, WriteAndReadBackInBothFormats) {
    CTracePanelTestApp app(5150, Trace(3, 1));
    // The name is kept in capitals, so the file is TEST.bin, and binary output is the raw bytes.
    app.Enter(IDC_TRACE_NAME, "test");
    app.SetBytes({0x00, 0x7F, 0x80});
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    EXPECT_EQ(Get("TEST.bin"), std::string("\x00\x7F\x80", 3));

    // Clicking the type button flips it to hex, so the next write and read use TEST.hex.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FILE_TYPE));
    EXPECT_EQ(app.In().traceFileType, 1);
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "ASCII-Hex");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    EXPECT_EQ(Get("TEST.hex"), "00\r\n7F\r\n80\r\n");

    app.SetBytes({1, 2, 3});
    // The read replaces 1 2 3 with the hex file's bytes and redraws the rows.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Bytes(), (Bytes{0x00, 0x7F, 0x80}));
    EXPECT_EQ(app.Text(IDC_ROW2_HEX), "7F");
    EXPECT_EQ(app.Messages(), Strings{});
}

TEST_F(TracePanelFiles, MessagesForNamesAndMissingFiles) {
    CTracePanelTestApp app(5150, Trace(4, 1));
    // With no name set yet, Write and Read each show a message.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Messages(),
              (Strings{"Please set the Trace Name first", "Please set the Trace Name first"}));

    app.Enter(IDC_TRACE_NAME, "&RAMP");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    EXPECT_EQ(app.Messages(), Strings{"Cannot write to internal file."});

    app.Enter(IDC_TRACE_NAME, "NONE");
    app.SetBytes({9, 9, 9, 9});
    // A missing file leaves the trace bytes unchanged.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Messages(), Strings{"Cannot open File NONE.bin for reading."});
    EXPECT_EQ(app.Bytes(), (Bytes{9, 9, 9, 9}));
}

TEST_F(TracePanelFiles, NamesThatLeaveTheDirectoryAreRefused) {
    fs::create_directory("sub");
    CTracePanelTestApp app(5150, Trace(2, 1));
    // Upper-casing turns "../x" into ../X.bin, and ".." plus .bin gives ...bin. Each attempt is
    // refused with a message, and neither file appears.
    app.Enter(IDC_TRACE_NAME, "../x");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    app.Enter(IDC_TRACE_NAME, "..");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_WRITE_FILE));
    EXPECT_EQ(app.Messages(), (Strings{"Cannot open File ../X.bin for writing.",
                                       "Cannot open File ../X.bin for reading.",
                                       "Cannot open File ...bin for writing."}));
    EXPECT_FALSE(fs::exists("../X.bin"));
    EXPECT_FALSE(fs::exists("...bin"));
}

TEST_F(TracePanelFiles, HexReadOfShortOddAndMalformedText) {
    CTracePanelTestApp app(5150, Trace(4, 2));
    // The hex type is set directly on the instrument, without the button.
    app.In().traceFileType = 1;
    app.Enter(IDC_TRACE_NAME, "H");
    app.SetBytes({0xEE, 0xEE, 0xEE, 0xEE});
    Put("H.hex", "0x1F");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Bytes(), (Bytes{0x01, 0xF0, 0xEE, 0xEE}));
    // The hex pair after the fourth byte is ignored.
    Put("H.hex", "de ad,BE-ef\r\n99");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    EXPECT_EQ(app.Bytes(), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(app.Messages(), Strings{});
}

TEST_F(TracePanelFiles, FileTypeSurvivesReopeningThePanel) {
    CTracePanelTestApp app;
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FILE_TYPE));
    // The file type is held by the instrument, so it survives closing the panel, and Reset brings
    // back binary.
    app.Object().ClosePanel();
    app.Object().OpenPanel();
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "ASCII-Hex");
    app.In().Reset();
    app.Object().ClosePanel();
    app.Object().OpenPanel();
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "Binary");
}

TEST(TracePanelFileType, FollowsClicksDoubleClicksAndEnter) {
    CTracePanelTestApp app;
    ASSERT_TRUE(app.Ui().DoubleClickControl(IDC_FILE_TYPE));  // two clicks: two flips
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "Binary");
    EXPECT_EQ(app.In().traceFileType, 0);
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FILE_TYPE));
    EXPECT_EQ(app.In().traceFileType, 1);

    // Enter on the focused button flips the look and the type Write and Read use together.
    app.Ui().PressKey(VK_RETURN);
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "Binary");
    EXPECT_EQ(app.In().traceFileType, 0);
    ASSERT_TRUE(app.Ui().ClickControl(IDC_FILE_TYPE));
    EXPECT_EQ(app.In().traceFileType, 1);
    EXPECT_EQ(app.Text(IDC_FILE_TYPE), "ASCII-Hex");
}

TEST(TracePanelSetUp, StoredFillOutsideTheByteRangeIsClamped) {
    // A stored fill of -5 is shown as 0 and written back to the instrument.
    CTracePanelTestApp app(5150, [](CTraceTestInstrument& in) { in.traceFill = -5; });
    EXPECT_EQ(app.Text(IDC_TRACE_FILL), "0");
    EXPECT_EQ(app.In().traceFill, 0);
}

TEST(TracePanelButtons, RefreshRulesAfterSuccessAndFailure) {
    CTracePanelTestApp app(5150, Trace(2, 1));
    app.In().module = {0x41, 0x42};
    app.Enter(IDC_TRACE_NAME, "ALPHA");
    app.In().Take();

    // After the failed fetch the bytes are new, but row 1 still shows 00. The retry redraws it.
    app.In().failOn = "FetchTrace";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_GET_TRACE));
    EXPECT_EQ(app.Bytes(), (Bytes{0x41, 0x42}));  // bytes came, but the failure leaves the rows
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "00");
    app.In().failOn.clear();
    ASSERT_TRUE(app.Ui().ClickControl(IDC_GET_TRACE));
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "41");

    // A failed delete leaves the name field as it was.
    app.In().failOn = "DeleteAllTraces";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DELETE_ALL_TRACES));
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "ALPHA");
    app.In().failOn = "DeleteTrace";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DELETE_TRACE));
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "ALPHA");  // the instrument kept it
    app.In().failOn.clear();
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DELETE_TRACE));
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_SEND_TRACE));
    // Every press reaches the instrument, failed ones included. The three failures each report a
    // timeout, and the wait cursor count is back at zero.
    EXPECT_EQ(app.In().Take(), (Strings{"FetchTrace", "FetchTrace", "DeleteAllTraces",
                                        "DeleteTrace", "DeleteTrace", "SendTrace"}));
    EXPECT_EQ(app.reported, (std::vector<int>{kStatusTimeout, kStatusTimeout, kStatusTimeout}));
    EXPECT_EQ(app.WaitCursorCount(), 0);
}

TEST(TracePanelButtons, DeleteTraceRedisplaysTheNameEvenAfterAFailure) {
    CTracePanelTestApp app(5150, Trace(2, 1));
    app.Enter(IDC_TRACE_NAME, "ALPHA");
    app.In().failOn = "DeleteTrace";
    app.In().traceName[0] = '\0';  // what the instrument holds after its failure
    // The name field is redrawn from the instrument, so the empty name shows even though
    // DeleteTrace failed.
    ASSERT_TRUE(app.Ui().ClickControl(IDC_DELETE_TRACE));
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "");
}

TEST(TracePanelButtons, MeasureRefreshesRowsEvenAfterAFailureApplyNever) {
    CTracePanelTestApp app(5150, Trace(2, 1));
    app.In().module = {0x12, 0x34};
    // With direction 0 the button is Measure, and the rows are redrawn from the copied bytes even
    // though TransferTrace failed.
    app.In().failOn = "TransferTrace";
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MEAS_APPLY));
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "12");
    EXPECT_EQ(app.reported, std::vector<int>{kStatusTimeout});

    app.In().failOn.clear();
    // With direction 1 the button is Apply, and the host bytes changed by SetBytes are not
    // redrawn.
    app.In().direction[0] = 1;
    app.SetBytes({0x56, 0x78});
    ASSERT_TRUE(app.Ui().ClickControl(IDC_MEAS_APPLY));
    EXPECT_EQ(app.Text(IDC_ROW1_HEX), "12");  // Apply leaves the rows as they were
}

TEST(TracePanelCatalogue, NonLiveOffersThePatternNames) {
    CTracePanelTestApp app(5150, Trace(300, 1));
    Strings offered;
    // The queued answer runs while the Select Trace Name dialog is open. It records the list,
    // checks that the first entry is preselected and picks &RAMP.
    app.Ui().QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter& ui, CDialog& dialog) {
        offered = ui.ListEntries(IDC_SELECT_LIST);
        EXPECT_EQ(ui.ListSelection(IDC_SELECT_LIST), 0);
        EXPECT_EQ(dialog.GetWindowText(), "Select Trace Name");
        ui.ChooseListEntry(IDC_SELECT_LIST, "&RAMP");
        ui.ClickControl(IDOK);
    }));
    app.Ui().HoldAlt();
    app.Ui().FocusControl(IDC_TRACE_NAME);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(offered, kPatternNames);
    EXPECT_EQ(app.In().Take(), (Strings{"GetTraceCatalog", "SetTraceName &RAMP"}));
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "&RAMP");
    ASSERT_TRUE(app.Ui().ClickControl(IDC_READ_FILE));
    // With width 1 and size 300, the ramp reaches 0xFF at byte 255 and wraps to 0 at byte 256.
    EXPECT_EQ(app.Bytes()[255], 0xFF);
    EXPECT_EQ(app.Bytes()[256], 0x00);
}

TEST(TracePanelCatalogue, ModuleNamesComeFirst) {
    struct Case {
        const char* reply;
        Strings names;
    };
    // A quoted, comma-separated reply gives one name per item, ahead of the patterns. An unquoted
    // reply gives a single empty name, and an empty reply gives only the patterns.
    const Case cases[] = {
        {"\"ALPHA\",\"BETA\"", {"ALPHA", "BETA", "&RAMP", "&TRIANGLE", "&WALKONE"}},
        {"ALPHA", {"", "&RAMP", "&TRIANGLE", "&WALKONE"}},
        {"", kPatternNames},
    };
    for (const Case& c : cases) {
        CTracePanelTestApp app;
        app.In().catalog = c.reply;
        Strings offered;
        app.Ui().QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter& ui, CDialog&) {
            offered = ui.ListEntries(IDC_SELECT_LIST);
            ui.ClickControl(IDCANCEL);
        }));
        app.Ui().HoldAlt();
        app.Ui().FocusControl(IDC_TRACE_NAME);
        app.Ui().ReleaseModifiers();
        EXPECT_EQ(offered, c.names) << c.reply;
        EXPECT_EQ(app.In().Take(), Strings{"GetTraceCatalog"});  // Cancel changes nothing
    }
}

TEST(TracePanelCatalogue, FailedQueryIsReportedAndOffersOnlyPatterns) {
    CTracePanelTestApp app;
    app.In().catalog = "\"ALPHA\"";
    app.In().failOn = "GetTraceCatalog";
    Strings offered;
    // The failed query adds no module names, and OK takes the preselected first entry, &RAMP.
    app.Ui().QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter& ui, CDialog&) {
        offered = ui.ListEntries(IDC_SELECT_LIST);
        ui.ClickControl(IDOK);
    }));
    app.Ui().HoldAlt();
    app.Ui().FocusControl(IDC_TRACE_NAME);
    app.Ui().ReleaseModifiers();
    EXPECT_EQ(app.reported, std::vector<int>{kStatusTimeout});
    EXPECT_EQ(offered, kPatternNames);
    EXPECT_EQ(app.Text(IDC_TRACE_NAME), "&RAMP");  // the first entry, preselected
}

TEST(TracePanelCatalogue, WithoutAltTheNameFieldJustTakesTheFocus) {
    CTracePanelTestApp app;
    // Without Alt, focusing the name field sends nothing and opens no dialog.
    app.Ui().FocusControl(IDC_TRACE_NAME);
    EXPECT_EQ(app.In().Take(), Strings{});
    EXPECT_EQ(app.Ui().ModalDialogTitles(), Strings{});
}

}  // namespace
