#include "panels/status/status_panel_dlg.h"

#include <string>

#include "framework/text_format.h"
#include "framework/user_exception.h"
#include "framework/win_app.h"
#include "panels/palette_colour.h"
#include "panels/panel_host.h"
#include "panels/stat_obj.h"
#include "panels/ui_operation.h"
#include "resources/resource_ids.h"

CStatusPanelDlg::CStatusPanelDlg(CStatObj* owner) : CPanelDlg(owner, IDD_STATUS_PANEL) {
    OnCommandId(IDC_READ_ERROR_QUEUE, [this] { OnReadErrorQueue(); });
    OnCommandId(IDC_OPC, [this] { OnQueryOpc(); });
    OnCommandId(IDC_STATUS_BYTE, [this] { OnReadStatusByte(); });
}

CStatusPanelDlg::~CStatusPanelDlg() = default;

bool CStatusPanelDlg::OnInitDialog() {
    FitMainWindowToPanel();
    CPanelDlg::OnInitDialog();
    UseCondensedLabels();

    auto frame = [this](std::unique_ptr<CFrameStatic>& member, int id, int ground, int first,
                        int second) {
        member = std::make_unique<CFrameStatic>(PaletteColour(ground), PaletteColour(1),
                                                PaletteColour(first), PaletteColour(second));
        member->SubclassDlgItem(id, this);
    };
    frame(m_title, IDC_STATUS_TITLE, 8, 2, 3);
    m_title->SetText(AfxLoadString(IDS_STATUS_PANEL));
    // The two areas are raised: created sunken, then the edges exchanged.
    frame(m_errorArea, IDC_ERROR_AREA, 6, 2, 3);
    m_errorArea->SwapEdges();
    frame(m_statusArea, IDC_STATUS_AREA, 6, 2, 3);
    m_statusArea->SwapEdges();
    frame(m_errorNumber, IDC_ERROR_NUMBER, 0, 2, 3);
    frame(m_errorMessage, IDC_ERROR_MESSAGE, 0, 2, 3);

    m_statusByteButton = std::make_unique<CDisplayButton>(PaletteColour(0), PaletteColour(1),
                                                          PaletteColour(2), PaletteColour(3));
    m_statusByteButton->SubclassDlgItem(IDC_STATUS_BYTE, this);
    m_statusByteButton->SetText("*");
    return true;
}

void CStatusPanelDlg::OnReadErrorQueue() {
    // The error query never raises; should a failure arrive anyway it is reported like any
    // other. A query that failed without raising read no entry: its "0" would tell the user the
    // queue is empty. Then the displays keep what they showed, and the failure is reported as
    // well, except a time-out, which the instrument has already shown.
    int code = 0;
    std::string message;
    bool read = false;
    const bool completed = RunUiOperation(UiWait::none, [&] {
        CInstrument& instrument = GetInstrument();
        instrument.ErrorQuery(code, message);
        const int status = instrument.GetLastStatus();
        if (status < 0 && status != kStatusTimeout) throw CUserException();
        read = status >= 0;
    });
    if (!completed || !read) return;
    m_errorNumber->SetText(FormatText("%ld", static_cast<long>(code)));
    m_errorMessage->SetText(message);
}

void CStatusPanelDlg::OnQueryOpc() {
    RunUiOperation(UiWait::duringCall, [] { GetInstrument().QueryOperationComplete(); });
}

void CStatusPanelDlg::OnReadStatusByte() {
    short value = 0;
    if (RunUiOperation(UiWait::duringCall, [&] { value = GetInstrument().ReadStatusByte(); })) {
        m_statusByteButton->SetText(FormatText("%d", static_cast<int>(value)));
    }
}
