/*
 * Runs the program around a single CWinApp, which its constructor registers for the global
 * accessors and which holds the top-level window list, a queue of posted messages, the timers,
 * focus and capture, a stack of modal dialogs and the windows handed to it. Run and RunModalLoop
 * alternate PumpPending (posted messages, due timers, freeing buried windows, idle calls,
 * painting) with the presenter's PumpEvents for native input. ForgetWindow drops every reference
 * to a window that goes away. Without a presenter, desktop size, scale and time use defaults, and
 * cursor, beep, help and clipboard calls do nothing.
 */
#include "framework/win_app.h"

#include <algorithm>

#include "framework/dialog.h"
#include "framework/win_app_popup.h"
#include "framework/wnd.h"

namespace {

// The one running application object: the accessor's only state.
CWinApp* g_app = nullptr;

}  // namespace

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

std::string AfxLoadString(UINT id) {
    return g_app ? g_app->LoadString(id) : std::string();
}

void AfxMessageBeep() {
    if (g_app) g_app->MessageBeep();
}

CWinApp::CWinApp(std::string appName) : m_appName(std::move(appName)) {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Windows still open go first, while the application they call into still exists.
    for (int guard = 0; !m_topLevels.empty() && guard < 1000; ++guard) {
        m_topLevels.back()->DestroyWindow();
    }
    m_posted.clear();
    m_buried.clear();
    while (!m_popups.empty()) ClosePopupWindow(m_popups.back()->owner);
    // The owned windows are moved out first, so m_adopted is already empty while they are deleted,
    // and anything their destructors bury is freed by the second clear below.
    std::vector<std::unique_ptr<CWnd>> adopted = std::move(m_adopted);
    adopted.clear();
    m_buried.clear();
    if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCommandLine(std::vector<std::string> args) {
    m_args = std::move(args);
}

std::string CWinApp::CommandLine() const {
    std::string out;
    // Arguments are joined with single blanks and no quoting: "a b" and "c" give "a b c".
    for (const std::string& a : m_args) {
        if (!out.empty()) out += ' ';
        out += a;
    }
    return out;
}

void CWinApp::SetPresenter(std::unique_ptr<CPresenter> presenter) {
    m_presenter = std::move(presenter);
}

CSize CWinApp::GetDesktopSize() const {
    return m_presenter ? m_presenter->GetDesktopSize() : CSize(1024, 768);
}

double CWinApp::GetScale() const {
    return m_presenter ? m_presenter->GetScale() : 1.0;
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
    m_dialogBk = background;
    m_dialogText = text;
}

int CWinApp::Run(int argc, char** argv) {
    std::vector<std::string> args;
    // argv[0] is skipped and a null argument becomes an empty string.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetCommandLine(std::move(args));
    return Run();
}

int CWinApp::Run() {
    if (InitInstance()) {
        ++m_loopDepth;
        while (!m_quit && m_pMainWnd != nullptr) {
            PumpPending();
            if (m_quit || m_pMainWnd == nullptr) break;
            if (m_presenter == nullptr || !m_presenter->PumpEvents(true)) break;
        }
        --m_loopDepth;
        // One last pump after the loop delivers what was posted or fell due as it ended;
        // ExitInstance runs even when InitInstance fails.
        PumpPending();
    }
    return ExitInstance();
}

void CWinApp::BeginWaitCursor() {
    if (++m_waitCount == 1 && m_presenter) m_presenter->SetCursor(CursorShape::Wait);
}

void CWinApp::EndWaitCursor() {
    // An end without a begin is ignored, so the count never goes below zero.
    if (m_waitCount == 0) return;
    if (--m_waitCount == 0 && m_presenter) m_presenter->SetCursor(CursorShape::Arrow);
}

void CWinApp::RestoreWaitCursor() {
    if (m_waitCount > 0 && m_presenter) m_presenter->SetCursor(CursorShape::Wait);
}

void CWinApp::MessageBeep(UINT /*type*/) {
    if (m_presenter) m_presenter->Beep();
}

void CWinApp::WinHelp(const std::string& helpFile) {
    if (m_presenter) m_presenter->RequestHelp(helpFile);
}

void CWinApp::PostMessage(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages for windows that are not live are dropped at once; DeliverPosted checks again at
    // delivery.
    if (!IsLive(target)) return;
    m_posted.push_back({target, message, wParam, lParam});
}

void CWinApp::PostQuitMessage(int exitCode) {
    m_quit = true;
    m_exitCode = exitCode;
}

bool CWinApp::DeliverPosted() {
    bool did = false;
    while (!m_posted.empty()) {
        // The message is copied and removed before dispatch, since the handler may post more;
        // those are delivered in this same call because the loop runs until the queue is empty.
        Posted m = m_posted.front();
        m_posted.pop_front();
        if (IsLive(m.target)) {
            ++m_dispatchDepth;
            m.target->SendMessage(m.message, m.wParam, m.lParam);
            --m_dispatchDepth;
        }
        // A message dropped for a dead target still counts as work done.
        did = true;
    }
    return did;
}

bool CWinApp::PumpPending() {
    bool did = DeliverPosted();
    if (FireDueTimers()) {
        did = true;
        DeliverPosted();  // what the timers' handlers posted
    }
    // A modal loop or a dispatch runs inside some window's handler, so buried windows are freed
    // only from an outermost pump.
    if (m_modalStack.empty() && m_dispatchDepth == 0) DeleteBuried();
    // Copied because an idle handler may create or destroy top-level windows.
    std::vector<CWnd*> tops = m_topLevels;
    for (CWnd* t : tops) {
        if (IsLive(t)) t->OnIdle();
    }
    PaintAll();
    return did;
}

void CWinApp::RunModalLoop(CDialog& dialog) {
    // A press in progress elsewhere is cancelled: its release will go to the dialog.
    if (CWnd* capture = m_pCapture; IsLive(capture) && capture->GetTopLevelParent() != &dialog) {
        m_pCapture = nullptr;
        capture->OnCancelMode();
    }
    m_modalStack.push_back(&dialog);
    if (m_presenter) m_presenter->OnModalStarted(dialog);
    while (!dialog.IsEnded() && dialog.IsWindow()) {
        PumpPending();
        if (dialog.IsEnded() || !dialog.IsWindow()) break;
        // A quit request leaves the dialog as it is, not ended, and returns to the caller.
        if (m_quit) break;
        if (m_presenter == nullptr || !m_presenter->PumpEvents(true)) {
            // Nothing can ever answer the dialog: it is cancelled rather than left hanging.
            if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
            break;
        }
    }
    // Removed by value rather than popped, so a dialog that is not on top of the stack is still
    // taken out.
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), &dialog),
                       m_modalStack.end());
    if (m_presenter) m_presenter->OnModalEnded(dialog);
}

CWnd* CWinApp::GetActiveWindow() const {
    if (!m_modalStack.empty()) return m_modalStack.back();
    return m_pMainWnd;
}

void CWinApp::PaintAll() {
    std::vector<CWnd*> tops = m_topLevels;
    std::vector<CWnd*> painted;
    for (CWnd* t : tops) {
        if (!IsLive(t)) continue;
        // Which windows needed painting is noted before UpdateWindow clears it, so PaintPopups is
        // told about them.
        if (t->NeedsPaint()) painted.push_back(t);
        t->UpdateWindow();
    }
    PaintPopups(painted);
}

void CWinApp::RegisterTopLevel(CWnd* wnd) {
    m_topLevels.push_back(wnd);
}

void CWinApp::UnregisterTopLevel(CWnd* wnd) {
    m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), wnd), m_topLevels.end());
}

std::chrono::milliseconds CWinApp::Now() const {
    if (m_presenter) return m_presenter->Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void CWinApp::SetTimer(CWnd* wnd, UINT_PTR id, std::chrono::milliseconds elapse) {
    if (!IsLive(wnd)) return;
    // A zero or negative interval becomes 1 ms.
    elapse = std::max(elapse, std::chrono::milliseconds(1));
    const std::chrono::milliseconds due = Now() + elapse;
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
    // Setting an existing id of the same window restarts it with the new interval instead of
    // adding a second timer.
    if (it != m_timers.end()) {
        it->elapse = elapse;
        it->due = due;
    } else {
        m_timers.push_back({wnd, id, elapse, due});
    }
    TellTimerDue();
}

bool CWinApp::KillTimer(CWnd* wnd, UINT_PTR id) {
    const auto before = m_timers.size();
    std::erase_if(m_timers, [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
    // Nothing matched, so the presenter is not told.
    if (m_timers.size() == before) return false;
    TellTimerDue();
    return true;
}

std::optional<std::chrono::milliseconds> CWinApp::NextTimerDue() const {
    std::optional<std::chrono::milliseconds> next;
    for (const Timer& t : m_timers) {
        if (!next || t.due < *next) next = t.due;
    }
    return next;
}

void CWinApp::TellTimerDue() {
    if (m_presenter) m_presenter->SetTimerDue(NextTimerDue());
}

bool CWinApp::FireDueTimers() {
    if (m_timers.empty()) return false;
    const std::chrono::milliseconds now = Now();
    std::vector<std::pair<CWnd*, UINT_PTR>> due;
    for (Timer& t : m_timers) {
        if (t.due <= now) {
            due.emplace_back(t.wnd, t.id);
            // The next due time counts from now, so a 50 ms timer that is 200 ms late fires once,
            // not four times.
            t.due = now + t.elapse;
        }
    }
    for (const auto& entry : due) {
        CWnd* const wnd = entry.first;
        const UINT_PTR id = entry.second;
        // An earlier handler may have killed this timer or destroyed its window.
        const bool still = std::any_of(m_timers.begin(), m_timers.end(),
                                       [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
        if (!still || !IsLive(wnd)) continue;
        ++m_dispatchDepth;
        wnd->SendMessage(WM_TIMER, static_cast<WPARAM>(id));
        --m_dispatchDepth;
    }
    TellTimerDue();
    // True when any timer was due, even if its handler was then skipped.
    return !due.empty();
}

void CWinApp::SetClipboardText(ClipboardKind kind, const std::string& utf8) {
    if (m_presenter) m_presenter->OfferText(kind, utf8);
}

std::optional<std::string> CWinApp::GetClipboardText(ClipboardKind kind) {
    if (!m_presenter) return std::nullopt;
    return m_presenter->RequestText(kind);
}

void CWinApp::ForgetWindow(CWnd* wnd) {
    m_live.erase(wnd);
    if (std::erase_if(m_timers, [wnd](const Timer& t) { return t.wnd == wnd; }) > 0) {
        TellTimerDue();
    }
    m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(),
                                  [wnd](const Posted& p) { return p.target == wnd; }),
                   m_posted.end());
    if (m_pFocus == wnd) m_pFocus = nullptr;
    if (m_pCapture == wnd) m_pCapture = nullptr;
    m_popupOwners.erase(std::remove(m_popupOwners.begin(), m_popupOwners.end(), wnd),
                        m_popupOwners.end());
    ClosePopupWindow(wnd);
    UnregisterTopLevel(wnd);
    // Losing the main window ends the message loop with exit code 0.
    if (m_pMainWnd == wnd) {
        m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

void CWinApp::Adopt(std::unique_ptr<CWnd> wnd) {
    if (!wnd) return;
    // Null is ignored; a window that is not a window goes straight to the buried list.
    if (!wnd->IsWindow()) {
        // Nothing will ever destroy it: delete it when it is safe.
        m_buried.push_back(std::move(wnd));
        return;
    }
    m_adopted.push_back(std::move(wnd));
}

void CWinApp::Bury(CWnd* wnd) {
    auto it = std::find_if(m_adopted.begin(), m_adopted.end(),
                           [wnd](const std::unique_ptr<CWnd>& p) { return p.get() == wnd; });
    // Windows not owned through Adopt are left alone.
    if (it == m_adopted.end()) return;
    m_buried.push_back(std::move(*it));
    m_adopted.erase(it);
}

void CWinApp::DeleteBuried() {
    while (!m_buried.empty()) {
        // Each batch is moved out first, so windows its destructors bury land in a fresh list and
        // are freed on the next pass.
        std::vector<std::unique_ptr<CWnd>> batch = std::move(m_buried);
        m_buried.clear();
        batch.clear();
    }
}
