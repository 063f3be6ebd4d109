// Read Error Queue when the error query itself fails: the failure reaches the user and the
// displays keep the entry read before, instead of a "0" that says the queue is empty.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "panels/status/status_panel_dlg.h"
#include "resources/resource_ids.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr int kStatusConnectionLost = static_cast<int>(0xBFFF00A6u);

// An error queue whose queries fail on demand the way the live instrument's do: no exception,
// code 0, an empty text and the failure in the last status.
class CFailingQueryInstrument : public CTestInstrument {
public:
    using CTestInstrument::CTestInstrument;

    void ErrorQuery(int& code, std::string& message) override {
        if (queryFailures.empty()) {
            lastStatus = 0;
            CTestInstrument::ErrorQuery(code, message);
            return;
        }
        lastStatus = queryFailures.front();
        queryFailures.pop_front();
        code = 0;
        message.clear();
        if (lastStatus == kStatusTimeout) Host().MessageBox("Time Out !");
    }

    std::deque<int> queryFailures;
};

class StatusPanelFailure : public ::testing::Test {
protected:
    void SetUp() override {
        f.Create();
        auto owned = std::make_unique<CFailingQueryInstrument>(*f.app);
        instrument = owned.get();
        f.app->SetInstrument(std::move(owned));
        f.Run();
        f.presenter->TakeMessageBoxes();
        status = f.OpenStatusPanel();
        ASSERT_NE(status, nullptr);
        instrument->errorQueue = {{-222, "Data out of range"}, {-113, "Undefined header"}};
        ASSERT_TRUE(f.presenter->ClickControl(IDC_READ_ERROR_QUEUE));
        ASSERT_EQ(status->ErrorNumber()->GetText(), "-222");
    }

    void ExpectFirstEntryStillShown() {
        EXPECT_EQ(status->ErrorNumber()->GetText(), "-222");
        EXPECT_EQ(status->ErrorMessage()->GetText(), "Data out of range");
    }

    CAppFixture f;
    CFailingQueryInstrument* instrument = nullptr;
    CStatusPanelDlg* status = nullptr;
};

TEST_F(StatusPanelFailure, LostConnectionIsReportedAndTheDisplaysKeepTheirEntry) {
    instrument->queryFailures = {kStatusConnectionLost};
    ASSERT_TRUE(f.presenter->ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{"API failure."});
    ExpectFirstEntryStillShown();
    // The next click reads the next entry as usual.
    ASSERT_TRUE(f.presenter->ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(status->ErrorNumber()->GetText(), "-113");
}

TEST_F(StatusPanelFailure, TimeOutIsShownOnceByTheInstrument) {
    instrument->queryFailures = {kStatusTimeout};
    ASSERT_TRUE(f.presenter->ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{"Time Out !"});
    ExpectFirstEntryStillShown();
}

TEST_F(StatusPanelFailure, BusyInstrumentGivesMessage29) {
    instrument->queryFailures = {kStatusBusy};
    ASSERT_TRUE(f.presenter->ClickControl(IDC_READ_ERROR_QUEUE));
    EXPECT_EQ(f.Messages(),
              std::vector<std::string>{"The SFP is already busy doing Instrument IO."});
    ExpectFirstEntryStillShown();
}

}  // namespace
