// The Select Instrument box, run modally on the headless presenter with the program's own
// dialog template 107.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "instrument/select_instrument_dlg.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// Each test gets a headless presenter, the program's resources and a frame that becomes the main
// window and the dialog's owner; queued answers are consumed by the next modal dialog.
class SelectInstrumentDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto presenter = std::make_unique<CHeadlessPresenter>();
        headless = presenter.get();
        app.SetPresenter(std::move(presenter));
        LoadSfpResources(app.Resources());
        auto frame = std::make_unique<CFrameWnd>();
        frame->Create("Corvant T5150 Digital I/O", CRect(100, 100, 502, 504), 0);
        owner = CWnd::Adopt(std::move(frame));
        app.m_pMainWnd = owner;
    }

    CWinApp app{"Corvant T5150 SFP"};
    CHeadlessPresenter* headless = nullptr;
    CWnd* owner = nullptr;
    // The order of these entries is the order the list must show.
    const std::vector<std::string> candidates{"VXI0::16::INSTR", "VXI0::8::INSTR",
                                              "GPIB0::9::INSTR"};
};

TEST_F(SelectInstrumentDlgTest, ListsTheEntriesInOrderWithTheFirstPreselected) {
    std::vector<std::string> shown;
    int selection = -2;
    // A Do answer runs inside the modal loop, so the list can be read while the dialog is up,
    // before it is ended with IDOK.
    headless->QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter& p, CDialog& dialog) {
        shown = p.ListEntries(IDC_SELECT_LIST);
        selection = p.ListSelection(IDC_SELECT_LIST);
        dialog.EndDialog(IDOK);
    }));
    CSelectInstrumentDlg dlg(owner, candidates);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, candidates);
    EXPECT_EQ(selection, 0);
    ASSERT_EQ(headless->ModalDialogTitles().size(), 1u);
    EXPECT_EQ(headless->ModalDialogTitles()[0], "Select Instrument");
}

// Choose selects the named entry before OK; a plain OK takes the preselected first entry, and
// Cancel leaves the choice empty.
TEST_F(SelectInstrumentDlgTest, OkYieldsTheChosenEntryAndCancelNothing) {
    headless->QueueModalAnswer(ModalAnswer::Choose(IDC_SELECT_LIST, "VXI0::8::INSTR"));
    CSelectInstrumentDlg first(owner, candidates);
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.m_strSelected, "VXI0::8::INSTR");

    headless->QueueModalAnswer(ModalAnswer::Ok());
    CSelectInstrumentDlg second(owner, candidates);
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(second.m_strSelected, "VXI0::16::INSTR");

    headless->QueueModalAnswer(ModalAnswer::Cancel());
    CSelectInstrumentDlg third(owner, candidates);
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    EXPECT_EQ(third.m_strSelected, "");
}

TEST_F(SelectInstrumentDlgTest, SuppliedTitleReplacesTheCaption) {
    // Quoted and &-prefixed trace names are passed through as list entries unchanged.
    const std::vector<std::string> names{"\"A\"", "&RAMP", "&TRIANGLE", "&WALKONE"};
    std::string title;
    headless->QueueModalAnswer(ModalAnswer::Do([&](CHeadlessPresenter&, CDialog& dialog) {
        title = dialog.GetWindowText();
        dialog.EndDialog(IDCANCEL);
    }));
    CSelectInstrumentDlg dlg(owner, names, "Select Trace Name");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(title, "Select Trace Name");
}

// OK on an empty list ends the dialog with an empty choice.
TEST_F(SelectInstrumentDlgTest, EmptyListEndsWithAnEmptyChoice) {
    const std::vector<std::string> none;
    headless->QueueModalAnswer(ModalAnswer::Ok());
    CSelectInstrumentDlg dlg(owner, none);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strSelected, "");
}

}  // namespace
