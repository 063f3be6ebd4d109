/*
 * Stands in for the desktop in tests. Native windows become records in a map keyed by ids counted
 * up from 1, keeping their title, bounds, visibility, icon sizes and raise and present counts.
 * Modal loops that would wait for events are answered here instead, by queued answers, set actions
 * or a cancel, and message boxes and dialog titles are recorded as they open. Time is a virtual
 * clock that only AdvanceTime moves, and clipboard selections are kept in a map per kind.
 */
#include "framework/headless/headless_presenter.h"

#include <algorithm>

#include "framework/bitmap.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/message_box.h"
#include "framework/scroll_bar.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

namespace {

// The root itself is never matched. All direct children are checked before any of them is
// descended into, so a child with the id wins over a deeper descendant with the same id; a null
// root finds nothing.
CWnd* FindInTree(CWnd* root, int id) {
    if (root == nullptr) return nullptr;
    for (CWnd* c : root->GetChildren()) {
        if (c->GetDlgCtrlID() == id) return c;
    }
    for (CWnd* c : root->GetChildren()) {
        if (CWnd* found = FindInTree(c, id)) return found;
    }
    return nullptr;
}

}  // namespace

CHeadlessPresenter::CHeadlessPresenter(CSize desktop, double scale)
    : m_desktop(desktop), m_scale(scale) {}

CWinApp& CHeadlessPresenter::App() const {
    return *AfxGetApp();
}

NativeWindowId CHeadlessPresenter::CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec) {
    // Ids start at 1 and only grow, so an id is never reused after its window is destroyed.
    const NativeWindowId id = m_nextId++;
    HeadlessWindow w;
    w.window = &window;
    w.title = spec.title;
    w.screenRect = spec.screenRect;
    w.role = spec.role;
    m_windows[id] = w;
    return id;
}

void CHeadlessPresenter::DestroyNativeWindow(NativeWindowId id) {
    m_windows.erase(id);
}

void CHeadlessPresenter::SetNativeTitle(NativeWindowId id, const std::string& title) {
    // Updates for an unknown or destroyed id are ignored, here and in the setters below.
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.title = title;
}

void CHeadlessPresenter::SetNativeBounds(NativeWindowId id, const CRect& screenRect) {
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.screenRect = screenRect;
}

void CHeadlessPresenter::ShowNativeWindow(NativeWindowId id, bool show) {
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.shown = show;
}

void CHeadlessPresenter::RaiseNativeWindow(NativeWindowId id) {
    if (auto it = m_windows.find(id); it != m_windows.end()) ++it->second.raises;
}

void CHeadlessPresenter::Present(NativeWindowId id, cairo_surface_t*, const CRect&) {
    if (auto it = m_windows.find(id); it != m_windows.end()) ++it->second.presents;
}

const HeadlessWindow* CHeadlessPresenter::Window(NativeWindowId id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

std::vector<const HeadlessWindow*> CHeadlessPresenter::Windows() const {
    std::vector<const HeadlessWindow*> out;
    for (const auto& [id, w] : m_windows) out.push_back(&w);
    return out;
}

void CHeadlessPresenter::OnModalStarted(CWnd& dialog) {
    // A message box is recorded with its text, caption and type; any other modal dialog is
    // recorded only by its window text.
    if (auto* box = DynamicDowncast<CMessageBox>(&dialog)) {
        m_boxes.push_back({box->Text(), box->Caption(), box->Type()});
    } else {
        m_modalTitles.push_back(dialog.GetWindowText());
    }
}

void CHeadlessPresenter::OnModalEnded(CWnd&) {}

void CHeadlessPresenter::SetNativeIcons(NativeWindowId id,
                                        const std::vector<const CBitmap*>& icons) {
    auto it = m_windows.find(id);
    if (it == m_windows.end()) return;
    // The list is replaced, not extended. Null or empty bitmaps are skipped, so there may be fewer
    // sizes than icons.
    it->second.iconSizes.clear();
    for (const CBitmap* icon : icons) {
        if (icon != nullptr && !icon->IsNull()) {
            it->second.iconSizes.emplace_back(icon->Width(), icon->Height());
        }
    }
}

void CHeadlessPresenter::AdvanceTime(std::chrono::milliseconds by) {
    const std::chrono::milliseconds target = m_now + by;
    // Each pass puts the clock on the next due time and pumps, so the timer can fire. Example: the
    // clock is at 0, a timer is due at 30, and by = 100. If each firing sets the next due time 30
    // later, pumps happen at 30, 60 and 90, then the clock ends at 100 with one more pump. max
    // keeps the clock from going back when a due time is already past.
    while (m_timerDue && *m_timerDue <= target && AfxGetApp() != nullptr) {
        m_now = std::max(m_now, *m_timerDue);
        App().PumpPending();
    }
    m_now = target;
    if (AfxGetApp() != nullptr) App().PumpPending();
}

std::optional<std::string> CHeadlessPresenter::RequestText(ClipboardKind kind) {
    return SelectionText(kind);
}

std::optional<std::string> CHeadlessPresenter::SelectionText(ClipboardKind kind) const {
    auto it = m_selections.find(kind);
    if (it == m_selections.end()) return std::nullopt;
    return it->second;
}

void CHeadlessPresenter::SetSelectionText(ClipboardKind kind, std::optional<std::string> utf8) {
    // Clearing erases the entry, so later requests get no text at all rather than an empty string.
    if (utf8) {
        m_selections[kind] = *utf8;
    } else {
        m_selections.erase(kind);
    }
}

bool CHeadlessPresenter::PumpEvents(bool wait) {
    // Answers only when the modal loop would wait for input; false when not waiting, with no
    // application or with no modal open, and true after any answer.
    if (!wait || AfxGetApp() == nullptr || App().ModalStack().empty()) return false;
    return AnswerTopModal();
}

// Answers the top modal dialog through the real input path; a dialog that is still open
// after its answer is cancelled, so that a test can never hang on it.
bool CHeadlessPresenter::AnswerTopModal() {
    CDialog* dialog = App().ModalStack().back();
    // A visible, enabled button is clicked through the input path; otherwise its click
    // notification is sent to the dialog directly, so the answer still arrives.
    auto pressButton = [&](int id) {
        if (CWnd* b = dialog->GetDlgItem(id);
            b != nullptr && b->IsWindowVisible() && b->IsWindowEnabled()) {
            Click(*b, b->GetClientRect().CenterPoint());
        } else {
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED), 0);
        }
    };
    if (DynamicDowncast<CMessageBox>(dialog) != nullptr) {
        if (m_boxAction) {
            // The action runs from a copy, so it may replace the stored action while it runs.
            auto action = m_boxAction;
            action(*this, *dialog);
        }
        if (!dialog->IsEnded() && dialog->IsWindow()) pressButton(IDOK);
    } else if (m_answers.empty()) {
        if (m_dialogAction) {
            auto action = m_dialogAction;
            action(*this, *dialog);
        } else {
            m_unanswered.push_back(dialog->GetWindowText());
            pressButton(IDCANCEL);
        }
    } else {
        // Queued answers are used first in, first out, one per dialog.
        ModalAnswer answer = std::move(m_answers.front());
        m_answers.pop_front();
        switch (answer.kind) {
            case ModalAnswer::Kind::Ok:
                pressButton(IDOK);
                break;
            case ModalAnswer::Kind::Cancel:
                pressButton(IDCANCEL);
                break;
            case ModalAnswer::Kind::ChooseEntry:
                // A non-negative index chooses by position, otherwise by entry text; OK is pressed
                // only if the choice has not already ended the dialog.
                if (answer.index >= 0) {
                    ChooseListIndex(answer.controlId, answer.index);
                } else {
                    ChooseListEntry(answer.controlId, answer.entry);
                }
                if (!dialog->IsEnded()) pressButton(IDOK);
                break;
            case ModalAnswer::Kind::Custom:
                if (answer.custom) answer.custom(*this, *dialog);
                break;
        }
    }
    if (!dialog->IsEnded() && dialog->IsWindow()) {
        m_unanswered.push_back(dialog->GetWindowText());
        dialog->EndDialog(IDCANCEL);
    }
    return true;
}

// The application's active window, else the last window in its top-level list; null without an
// application.
CWnd* CHeadlessPresenter::ActiveWindow() const {
    if (AfxGetApp() == nullptr) return nullptr;
    if (CWnd* w = App().GetActiveWindow()) return w;
    const auto& tops = App().TopLevelWindows();
    return tops.empty() ? nullptr : tops.back();
}

CWnd* CHeadlessPresenter::FindControl(int id) const {
    if (AfxGetApp() == nullptr) return nullptr;
    // The active window's tree is searched first, then each top level from last to first, so a
    // control in the active window wins over one with the same id elsewhere.
    if (CWnd* found = FindInTree(ActiveWindow(), id)) return found;
    const auto& tops = App().TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (CWnd* found = FindInTree(*it, id)) return found;
    }
    return nullptr;
}

std::string CHeadlessPresenter::ControlText(int id) const {
    CWnd* c = FindControl(id);
    // A missing control reads as an empty string, and below as invisible, disabled, an empty list,
    // selection -1, position 0 and range {0, 0}; a control of another class reads as missing.
    return c != nullptr ? c->ShownText() : std::string();
}

bool CHeadlessPresenter::IsControlVisible(int id) const {
    CWnd* c = FindControl(id);
    return c != nullptr && c->IsWindowVisible();
}

bool CHeadlessPresenter::IsControlEnabled(int id) const {
    CWnd* c = FindControl(id);
    return c != nullptr && c->IsWindowEnabled();
}

int CHeadlessPresenter::FocusedControlId() const {
    CWnd* f = CWnd::GetFocus();
    return f ? f->GetDlgCtrlID() : 0;
}

std::vector<std::string> CHeadlessPresenter::ListEntries(int id) const {
    auto* combo = DynamicDowncast<CComboBox>(FindControl(id));
    return combo ? combo->Entries() : std::vector<std::string>{};
}

int CHeadlessPresenter::ListSelection(int id) const {
    auto* combo = DynamicDowncast<CComboBox>(FindControl(id));
    return combo ? combo->GetCurSel() : -1;
}

int CHeadlessPresenter::ScrollPos(int id) const {
    auto* bar = DynamicDowncast<CScrollBar>(FindControl(id));
    return bar ? bar->GetScrollPos() : 0;
}

std::pair<int, int> CHeadlessPresenter::ScrollRange(int id) const {
    auto* bar = DynamicDowncast<CScrollBar>(FindControl(id));
    int lo = 0, hi = 0;
    if (bar) bar->GetScrollRange(&lo, &hi);
    return {lo, hi};
}

std::vector<RecordedMessageBox> CHeadlessPresenter::TakeMessageBoxes() {
    // Clearing after the move leaves the recorded list empty for the next boxes.
    std::vector<RecordedMessageBox> out = std::move(m_boxes);
    m_boxes.clear();
    return out;
}

std::vector<std::string> CHeadlessPresenter::MessageBoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : m_boxes) out.push_back(b.text);
    return out;
}
