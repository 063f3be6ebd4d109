// Failures of the live instrument as the user sees them: the shared error report over the real
// stack shows one box per queued module error, the busy message, and the time-out message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/error_report.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "resources/dialog_templates.h"
#include "tests/live/live_stack.h"

using ::testing::ElementsAre;

namespace {

class LiveErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto presenter = std::make_unique<CHeadlessPresenter>();
        headless = presenter.get();
        app.SetPresenter(std::move(presenter));
        LoadSfpResources(app.Resources());
        ASSERT_TRUE(stack.ok);
    }

    // The operation fails; its status goes to the report, as every panel does.
    template <typename F>
    void Fail(F operation) {
        try {
            operation();
            ADD_FAILURE() << "the operation was expected to fail";
        } catch (const CUserException&) {
            ReportInstrumentError(*live, live->GetLastStatus());
        }
    }

    CWinApp app{"Corvant T5150 SFP"};
    CHeadlessPresenter* headless = nullptr;
    CLiveStack stack;
    CLiveInstrument* live = nullptr;
};

TEST_F(LiveErrorReportTest, QueuedModuleErrorsAreShownOneBoxEachWithABeep) {
    live = &stack.MakeInstrument();
    stack.Send("DIG:DATA0:BYTE 999");
    stack.Send("DIG:DATA99:BYTE 1");
    Fail([&] { live->SetDataPolarity(1); });
    EXPECT_THAT(headless->MessageBoxTexts(),
                ElementsAre("Instrument reports error: -222  Data out of range",
                            "Instrument reports error: -114  Header suffix out of range"));
    EXPECT_EQ(headless->Beeps(), 2);
    // The queue is empty afterwards: the next operation succeeds.
    EXPECT_NO_THROW(live->SetDataPolarity(1));
}

TEST_F(LiveErrorReportTest, TimeOutShowsMessage8) {
    live = &stack.MakeInstrument();
    stack.Send("SIM:FAULt NOREP");
    Fail([&] { live->GetHandshake(1); });
    EXPECT_THAT(headless->MessageBoxTexts(), ElementsAre("Time Out !"));
}

// A notification that arrives while an operation is still inside the driver (as from a nested
// message loop) starts a second operation: it is refused at once and reported as busy.
std::function<void()>* g_duringCommand = nullptr;
tqt5150_cmd_t g_realCmd = nullptr;

ViStatus CmdWithNotification(ViSession vi, ViConstString command) {
    if (g_duringCommand != nullptr && *g_duringCommand) {
        const auto during = *g_duringCommand;
        *g_duringCommand = nullptr;
        during();
    }
    return g_realCmd(vi, command);
}

TEST_F(LiveErrorReportTest, ReentryDuringAnOperationGivesMessage29) {
    SDriverEntryPoints entries = stack.RealEntries();
    g_realCmd = entries.cmd;
    entries.cmd = CmdWithNotification;
    CLiveInstrument& reentrant = stack.MakeInstrument(&entries);
    std::function<void()> notification = [&] {
        try {
            reentrant.SetFlagPolarity(1);
        } catch (const CUserException&) {
            ReportInstrumentError(reentrant, reentrant.GetLastStatus());
        }
    };
    g_duringCommand = &notification;
    reentrant.SetDataPolarity(1);
    g_duringCommand = nullptr;
    EXPECT_THAT(headless->MessageBoxTexts(),
                ElementsAre("The SFP is already busy doing Instrument IO."));
    EXPECT_EQ(reentrant.flagPolarity[0], 0);
    EXPECT_EQ(reentrant.dataPolarity[0], 1);
}

}  // namespace
