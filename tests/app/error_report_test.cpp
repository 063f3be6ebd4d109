// The shared error report: one message per status, and the error queue drained in order.
#include "app/error_report.h"

#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"

namespace {

// One table row: the status passed in, the single box text it must show, and how many device
// clears it must cause.
struct SReportCase {
    int status;
    const char* message;
    int deviceClears;
};

class ReportInstrumentErrorTest : public ::testing::Test {
protected:
    // Start-up with the test instrument leaves message boxes and device clears behind. They are
    // dropped here so each test counts only what its own calls produce.
    void SetUp() override {
        f.Create();
        instrument = &f.InstallTestInstrument();
        f.Run();
        f.presenter->TakeMessageBoxes();
        instrument->deviceClears = 0;
    }
    CAppFixture f;
    CTestInstrument* instrument = nullptr;
};

}  // namespace

TEST_F(ReportInstrumentErrorTest, EachStatusHasItsMessage) {
    // Busy is the only status here that shows its text without a device clear. Both -1 and 0 fall
    // through to the generic "API failure." text.
    const SReportCase cases[] = {
        {kStatusBusy, "The SFP is already busy doing Instrument IO.", 0},
        {kStatusSystemError, "System Error/Time Out!", 1},
        {kStatusTimeout, "Time Out !", 1},
        {-1, "API failure.", 1},
        {0, "API failure.", 1},
    };
    for (const SReportCase& c : cases) {
        // Reset for every case, so the clear count checked below belongs to this status alone.
        instrument->deviceClears = 0;
        f.app->ReportInstrumentError(c.status);
        EXPECT_EQ(f.presenter->MessageBoxTexts(), std::vector<std::string>{c.message}) << c.status;
        EXPECT_EQ(instrument->deviceClears, c.deviceClears) << c.status;
        // Taking the boxes empties the list, so the next case compares exactly one box.
        f.presenter->TakeMessageBoxes();
    }
    // None of these single-message statuses beeps; beeps belong to the queued-error path.
    EXPECT_EQ(f.presenter->Beeps(), 0);
}

TEST_F(ReportInstrumentErrorTest, QueuedErrorsGiveOneBeepAndBoxEachInQueueOrder) {
    instrument->errorQueue = {
        {-113, "Undefined header"}, {-222, "Data out of range"}, {-350, "Queue overflow"}};
    // For queued errors the device is cleared once. Then each queue entry gives one beep and one
    // box, in the order the queue holds them.
    f.app->ReportInstrumentError(kStatusErrorsQueued);
    EXPECT_EQ(instrument->deviceClears, 1);
    EXPECT_EQ(f.presenter->Beeps(), 3);
    EXPECT_EQ(f.presenter->MessageBoxTexts(),
              (std::vector<std::string>{"Instrument reports error: -113  Undefined header",
                                        "Instrument reports error: -222  Data out of range",
                                        "Instrument reports error: -350  Queue overflow"}));
    EXPECT_EQ(instrument->errorQueries, 4);  // three entries, then the 0 that ends the report
}

TEST_F(ReportInstrumentErrorTest, EmptyQueueShowsNothing) {
    // The first query returns the ending 0, so there is no box and no beep.
    f.app->ReportInstrumentError(kStatusErrorsQueued);
    EXPECT_TRUE(f.presenter->MessageBoxTexts().empty());
    EXPECT_EQ(f.presenter->Beeps(), 0);
}

TEST_F(ReportInstrumentErrorTest, QueueThatNeverEmptiesStopsAfterTheLimit) {
    // Twenty entries past the limit, so a report that ignored kMaxErrorQueueEntries would show
    // more boxes than the check allows.
    for (int i = 0; i < kMaxErrorQueueEntries + 20; ++i)
        instrument->errorQueue.push_back({-100, "Command error"});
    f.app->ReportInstrumentError(kStatusErrorsQueued);
    EXPECT_EQ(f.presenter->MessageBoxTexts().size(), static_cast<size_t>(kMaxErrorQueueEntries));
}

TEST_F(ReportInstrumentErrorTest, MessageIsCutToItsBuffer) {
    const std::string longMessage(400, 'x');
    const std::string text = FormatInstrumentError(-100, longMessage);
    // The message itself arrives in a 260-character buffer: 259 characters of it are shown.
    EXPECT_EQ(text.size(), std::string("Instrument reports error: -100  ").size() + 259);
    // rfind with position 0 checks that the text starts with the prefix followed directly by the
    // message.
    EXPECT_EQ(text.rfind("Instrument reports error: -100  x", 0), 0u);
}

TEST_F(ReportInstrumentErrorTest, DrainErrorQueueReadsUntilZeroAndShowsNothing) {
    instrument->errorQueue = {{-113, "a"}, {-222, "b"}};
    // DrainErrorQueue queries the same way: two entries plus the ending 0 makes 3 queries. It
    // shows no box and leaves the queue empty.
    f.app->DrainErrorQueue();
    EXPECT_TRUE(instrument->errorQueue.empty());
    EXPECT_EQ(instrument->errorQueries, 3);
    EXPECT_TRUE(f.presenter->MessageBoxTexts().empty());
}
