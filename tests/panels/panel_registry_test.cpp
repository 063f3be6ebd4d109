// The panel registry: each row makes a panel object and a window that lead back to that row.
#include "panels/panel_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/frame_wnd.h"
#include "framework/headless/headless_presenter.h"
#include "framework/win_app.h"
#include "instrument/non_live_instrument.h"
#include "panels/panel.h"
#include "panels/panel_host.h"
#include "resources/dialog_templates.h"
#include "tests/instrument/fake_instrument_host.h"

namespace {

// A test application that is also the panel host and the fake instrument host, so a panel opened
// here gets its instrument, main window and current-panel slot from this object.
class CRegistryApp : public CWinApp, public CPanelHost, public CFakeInstrumentHost {
public:
    CRegistryApp() {
        // The headless presenter gives a 1024 by 768 screen. It is set before the resources load
        // and before the main frame is created.
        SetPresenter(std::make_unique<CHeadlessPresenter>(CSize(1024, 768)));
        LoadSfpResources(Resources());
        m_instrument = std::make_unique<CNonLiveInstrument>(*this);
        m_mainWnd.Create("Panels", CRect(0, 0, 600, 400));
        m_pMainWnd = &m_mainWnd;
    }
    ~CRegistryApp() override {
        // Destroys the frame only while it still exists, then clears the main-window pointer so it
        // no longer names the member frame.
        if (m_mainWnd.IsWindow()) m_mainWnd.DestroyWindow();
        m_pMainWnd = nullptr;
    }

    CInstrument& GetInstrument() override { return *m_instrument; }
    CWnd* GetMainWindow() override { return &m_mainWnd; }
    CPanel* GetCurrentPanel() const override { return m_current; }
    // Stores the pointer only. The test reads it back after OpenPanel to check that opening a
    // panel makes it the current one.
    void SetCurrentPanel(CPanel* panel) override { m_current = panel; }
    COLORREF GetPanelColour() const override { return 0; }
    void ReportInstrumentError(int /*status*/) override {}
    void DrainErrorQueue() override {}

private:
    std::unique_ptr<CNonLiveInstrument> m_instrument;
    CFrameWnd m_mainWnd;
    CPanel* m_current = nullptr;
};

}  // namespace

// For each of the three rows, lookup by key, by panel object and by opened window must all give
// back that same row, and ClosePanel must clear the panel's window pointer.
TEST(PanelRegistry, EachRowOpensAWindowThatLeadsBackToIt) {
    CRegistryApp app;
    ASSERT_EQ(PanelRegistry().size(), 3u);
    for (const PanelEntry& entry : PanelRegistry()) {
        SCOPED_TRACE(entry.key);
        // Compared by address: the lookup must return the registry's own row, not a copy.
        EXPECT_EQ(FindPanelEntry(entry.key), &entry);
        const std::unique_ptr<CPanel> panel = entry.makePanel();
        EXPECT_EQ(panel->m_strName, AfxLoadString(entry.nameId));
        EXPECT_EQ(FindPanelEntry(panel.get()), &entry);

        CWnd* window = panel->OpenPanel();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(app.GetCurrentPanel(), panel.get());
        EXPECT_EQ(FindPanelEntryOfWindow(window), &entry);
        panel->ClosePanel();
        EXPECT_EQ(panel->m_pWnd, nullptr);
    }
    // An unknown key and a window that belongs to no panel (the main frame) both give null.
    EXPECT_EQ(FindPanelEntry("none"), nullptr);
    EXPECT_EQ(FindPanelEntryOfWindow(app.GetMainWindow()), nullptr);
}
