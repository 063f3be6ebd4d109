#include "framework/headless/headless_presenter.h"

#include <algorithm>
#include <functional>

#include "framework/bitmap.h"
#include "framework/button.h"
#include "framework/combo_box.h"
#include "framework/dialog.h"
#include "framework/edit.h"
#include "framework/frame_wnd.h"
#include "framework/message_box.h"
#include "framework/scroll_bar.h"
#include "framework/ui_scale.h"
#include "framework/win_app.h"
#include "framework/wnd.h"

namespace {

std::vector<char32_t> DecodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 1;
        if (i + len > s.size()) len = 1;
        char32_t cp = len == 1 ? c : (c & (0x7F >> len));
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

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
    if (auto* box = DynamicDowncast<CMessageBox>(&dialog)) {
        m_boxes.push_back({box->Text(), box->Caption(), box->Type()});
    } else {
        m_modalTitles.push_back(dialog.GetWindowText());
    }
}

void CHeadlessPresenter::OnModalEnded(CWnd&) {}

void CHeadlessPresenter::SetNativeIcons(NativeWindowId id, const std::vector<const CBitmap*>& icons) {
    auto it = m_windows.find(id);
    if (it == m_windows.end()) return;
    it->second.iconSizes.clear();
    for (const CBitmap* icon : icons) {
        if (icon != nullptr && !icon->IsNull()) {
            it->second.iconSizes.emplace_back(icon->Width(), icon->Height());
        }
    }
}

void CHeadlessPresenter::AdvanceTime(std::chrono::milliseconds by) {
    const std::chrono::milliseconds target = m_now + by;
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
    if (utf8) {
        m_selections[kind] = *utf8;
    } else {
        m_selections.erase(kind);
    }
}

bool CHeadlessPresenter::PumpEvents(bool wait) {
    if (!wait || AfxGetApp() == nullptr || App().ModalStack().empty()) return false;
    return AnswerTopModal();
}

// Answers the top modal dialog through the real input path; a dialog that is still open
// after its answer is cancelled, so that a test can never hang on it.
bool CHeadlessPresenter::AnswerTopModal() {
    CDialog* dialog = App().ModalStack().back();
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

void CHeadlessPresenter::SetModifiers(const ModifierState& mods) {
    m_mods = mods;
    if (AfxGetApp() == nullptr) return;
    App().Keyboard().SetModifiers(mods);
}

void CHeadlessPresenter::HoldAlt(bool down) {
    ModifierState m = m_mods;
    m.alt = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldShift(bool down) {
    ModifierState m = m_mods;
    m.shift = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldCtrl(bool down) {
    ModifierState m = m_mods;
    m.ctrl = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldInsert(bool down) {
    ModifierState m = m_mods;
    m.insert = down;
    SetModifiers(m);
}
void CHeadlessPresenter::HoldDelete(bool down) {
    ModifierState m = m_mods;
    m.del = down;
    SetModifiers(m);
}

void CHeadlessPresenter::Send(CWnd& window, const InputEvent& event) {
    if (AfxGetApp() == nullptr || !App().IsLive(&window)) return;
    InputEvent e = event;
    e.hasModifiers = true;
    e.modifiers = m_mods;
    App().DispatchInput(*window.GetTopLevelParent(), e);
}

InputEvent CHeadlessPresenter::MouseEvent(InputType type, CWnd& window, CPoint point,
                                          MouseButton button) {
    InputEvent e;
    e.type = type;
    e.point = point + window.ClientOriginInTopLevel();
    e.button = button;
    return e;
}

void CHeadlessPresenter::MouseDown(CWnd& window, CPoint point, MouseButton button) {
    Send(window, MouseEvent(InputType::MouseDown, window, point, button));
}

void CHeadlessPresenter::MouseUp(CWnd& window, CPoint point, MouseButton button) {
    if (AfxGetApp() == nullptr || !App().IsLive(&window)) return;
    Send(window, MouseEvent(InputType::MouseUp, window, point, button));
}

void CHeadlessPresenter::MouseMove(CWnd& window, CPoint point) {
    Send(window, MouseEvent(InputType::MouseMove, window, point, MouseButton::Left));
}

void CHeadlessPresenter::MouseWheel(CWnd& window, CPoint point, int steps) {
    InputEvent e = MouseEvent(InputType::MouseWheel, window, point, MouseButton::Left);
    e.wheelSteps = steps;
    Send(window, e);
}

void CHeadlessPresenter::ResizeWindow(CWnd& topLevel, CSize size) {
    InputEvent e;
    e.type = InputType::Resized;
    e.size = size;
    Send(topLevel, e);
}

void CHeadlessPresenter::PressKeyIn(CWnd& window, UINT vk) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = vk;
    Send(window, e);
    e.type = InputType::KeyUp;
    Send(window, e);
}

void CHeadlessPresenter::Click(CWnd& window, CPoint point, MouseButton button) {
    // The window may go away with the press: the release then goes to its top level.
    CWnd* top = window.GetTopLevelParent();
    InputEvent down = MouseEvent(InputType::MouseDown, window, point, button);
    InputEvent up = down;
    up.type = InputType::MouseUp;
    Send(*top, down);
    if (AfxGetApp() != nullptr && App().IsLive(top)) Send(*top, up);
}

void CHeadlessPresenter::DoubleClick(CWnd& window, CPoint point, MouseButton button) {
    CWnd* top = window.GetTopLevelParent();
    InputEvent e = MouseEvent(InputType::MouseDown, window, point, button);
    const InputType sequence[] = {InputType::MouseDown, InputType::MouseUp,
                                  InputType::MouseDoubleClick, InputType::MouseUp};
    for (InputType t : sequence) {
        if (AfxGetApp() == nullptr || !App().IsLive(top)) return;
        e.type = t;
        Send(*top, e);
    }
}

namespace {

CPoint CentreOf(CWnd& w) {
    return w.GetClientRect().CenterPoint();
}

}  // namespace

bool CHeadlessPresenter::ClickControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    Click(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::DoubleClickControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    DoubleClick(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::MouseDownControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    MouseDown(*c, CentreOf(*c), button);
    return true;
}

bool CHeadlessPresenter::MouseUpControl(int id, MouseButton button) {
    CWnd* c = FindControl(id);
    if (c == nullptr || !c->IsWindowVisible()) return false;
    MouseUp(*c, CentreOf(*c), button);
    return true;
}

void CHeadlessPresenter::KeyDown(UINT vk) {
    if (vk == VK_MENU) m_mods.alt = true;
    if (vk == VK_SHIFT) m_mods.shift = true;
    if (vk == VK_CONTROL) m_mods.ctrl = true;
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = vk;
    Send(*target, e);
}

void CHeadlessPresenter::KeyUp(UINT vk) {
    if (vk == VK_MENU) m_mods.alt = false;
    if (vk == VK_SHIFT) m_mods.shift = false;
    if (vk == VK_CONTROL) m_mods.ctrl = false;
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::KeyUp;
    e.key = vk;
    Send(*target, e);
}

void CHeadlessPresenter::PressKey(UINT vk) {
    KeyDown(vk);
    KeyUp(vk);
}

void CHeadlessPresenter::TypeChar(char32_t ch) {
    CWnd* target = ActiveWindow();
    if (target == nullptr) return;
    InputEvent e;
    e.type = InputType::Char;
    e.ch = ch;
    Send(*target, e);
}

void CHeadlessPresenter::TypeText(const std::string& utf8) {
    for (char32_t c : DecodeUtf8(utf8)) TypeChar(c);
}

bool CHeadlessPresenter::FocusControl(int id) {
    CWnd* c = FindControl(id);
    if (c == nullptr) return false;
    if (auto* d = DynamicDowncast<CDialog>(c->GetParent())) {
        d->GotoDlgCtrl(c);
    } else {
        c->SetFocus();
    }
    App().PumpPending();
    return CWnd::GetFocus() == c;
}

bool CHeadlessPresenter::ChooseMenu(const std::string& popupText, const std::string& itemText) {
    auto* frame = DynamicDowncast<CFrameWnd>(App().GetMainWnd());
    if (frame == nullptr) return false;
    const MenuTemplate& menu = frame->GetMenu();
    auto trim = [](std::string t) {
        const auto first = t.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        return t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    auto same = [&](const std::string& a, const std::string& b) {
        return a == b || trim(CDC::StripPrefix(a)) == trim(CDC::StripPrefix(b));
    };
    for (size_t p = 0; p < menu.popups.size(); ++p) {
        if (!same(menu.popups[p].text, popupText)) continue;
        for (size_t i = 0; i < menu.popups[p].items.size(); ++i) {
            const MenuItem& item = menu.popups[p].items[i];
            if (!item.separator && same(item.text, itemText)) return ChooseMenuCommand(item.id);
        }
    }
    return false;
}

bool CHeadlessPresenter::ChooseMenuCommand(UINT commandId) {
    auto* frame = DynamicDowncast<CFrameWnd>(App().GetMainWnd());
    int popup = -1, item = -1;
    if (frame == nullptr || !frame->FindMenuItem(commandId, &popup, &item)) return false;
    const CPoint origin = frame->ClientOriginInTopLevel();
    if (frame->OpenPopupIndex() != popup) {
        Click(*frame, frame->PopupTitleRect(popup).CenterPoint() - origin);
    }
    if (!App().IsLive(frame) || frame->OpenPopupIndex() != popup) return false;
    return ClickInPopup(*frame, frame->PopupItemRect(popup, item).CenterPoint());
}

bool CHeadlessPresenter::FindBackgroundPoint(const CWnd& window, CPoint* point) {
    const CRect rc = window.GetClientRect();
    for (int y = rc.top + 1; y < rc.bottom; y += 2) {
        for (int x = rc.left + 1; x < rc.right; x += 2) {
            if (window.ChildWindowFromPoint(CPoint(x, y)) == nullptr) {
                *point = CPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

bool CHeadlessPresenter::ClickBackground(CWnd& window) {
    CPoint p;
    if (!window.IsWindowVisible() || !FindBackgroundPoint(window, &p)) return false;
    Click(window, p);
    return true;
}

bool CHeadlessPresenter::ChooseListEntry(int listId, const std::string& entryText) {
    m_failure.clear();
    auto* combo = DynamicDowncast<CComboBox>(FindControl(listId));
    if (combo == nullptr) {
        m_failure = "no drop-down list " + std::to_string(listId);
        return false;
    }
    int index = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (combo->GetLBText(i) == entryText) {
            index = i;
            break;
        }
    }
    if (index < 0) index = combo->FindStringExact(-1, entryText);
    if (index < 0) {
        m_failure = "the list has no entry \"" + entryText + "\"";
        return false;
    }
    return ChooseListIndex(listId, index);
}

bool CHeadlessPresenter::ClickInPopup(CWnd& owner, CPoint topLevelPoint) {
    if (AfxGetApp() == nullptr || !App().IsLive(&owner)) return false;
    const NativeWindowId id = App().PopupNativeId(&owner);
    auto it = m_windows.find(id);
    if (id == 0 || it == m_windows.end()) return false;
    // Where the point is on the desktop, then in the popup window.
    const CRect screen = it->second.screenRect;
    const CPoint desktop = topLevelPoint + owner.GetTopLevelParent()->GetWindowRect().TopLeft();
    if (!screen.PtInRect(desktop)) return false;
    InputEvent e;
    e.type = InputType::MouseDown;
    e.point = desktop - screen.TopLeft();
    e.hasModifiers = true;
    e.modifiers = m_mods;
    App().DispatchPopupInput(owner, e);
    e.type = InputType::MouseUp;
    if (App().IsLive(&owner)) {
        if (App().PopupNativeId(&owner) == id) {
            App().DispatchPopupInput(owner, e);
        } else {
            // The press closed the popup: the release lands on what lies under it.
            e.point = topLevelPoint;
            App().DispatchInput(*owner.GetTopLevelParent(), e);
        }
    }
    return true;
}

bool CHeadlessPresenter::ChooseListIndex(int listId, int index) {
    m_failure.clear();
    auto* combo = DynamicDowncast<CComboBox>(FindControl(listId));
    if (combo == nullptr) {
        m_failure = "no drop-down list " + std::to_string(listId);
        return false;
    }
    if (index < 0 || index >= combo->GetCount()) {
        m_failure = "the list has no entry " + std::to_string(index);
        return false;
    }
    if (!combo->IsWindowVisible() || !combo->IsWindowEnabled()) {
        m_failure = "the list is not shown or not enabled";
        return false;
    }
    if (!combo->GetDroppedState()) {
        Click(*combo, CentreOf(*combo));
        if (!App().IsLive(combo) || !combo->GetDroppedState()) {
            m_failure = "a click on the list did not open it";
            return false;
        }
    }
    // Scroll the open list with its scroll bar until the entry shows.
    for (int guard = 0; guard <= combo->GetCount(); ++guard) {
        const int top = combo->TopIndex();
        if (index >= top && index < top + combo->VisibleCount()) break;
        const CRect arrow = index < top ? combo->ListScrollUpRect() : combo->ListScrollDownRect();
        if (arrow.IsRectEmpty() || !ClickInPopup(*combo, arrow.CenterPoint()) ||
            !App().IsLive(combo) || combo->TopIndex() == top) {
            m_failure = "entry " + std::to_string(index) +
                        " cannot be scrolled into the open list's window";
            return false;
        }
    }
    const CRect list = combo->DroppedRectInTopLevel();
    const int x =
        (list.left +
         (combo->ListScrollUpRect().IsRectEmpty() ? list.right : combo->ListScrollUpRect().left)) /
        2;
    CPoint p(-1, -1);
    for (int y = list.top + 1; y < list.bottom - 1; ++y) {
        if (combo->EntryAt(CPoint(x, y)) == index) {
            p = CPoint(x, y + 2);
            break;
        }
    }
    if (p.x < 0 || !ClickInPopup(*combo, p)) {
        m_failure = "entry " + std::to_string(index) + " is not in the open list's window";
        return false;
    }
    if (!App().IsLive(combo) || combo->GetCurSel() != index) {
        m_failure = "a click on entry " + std::to_string(index) + " did not select it";
        return false;
    }
    return true;
}

namespace {

bool ClickBarPart(CHeadlessPresenter& h, CWnd* wnd, CScrollBar::Part part) {
    auto* bar = DynamicDowncast<CScrollBar>(wnd);
    if (bar == nullptr || !bar->IsWindowVisible()) return false;
    const CPoint p = bar->PointOf(part);
    if (p.x < 0) return false;
    h.Click(*bar, p);
    return true;
}

}  // namespace

bool CHeadlessPresenter::ClickScrollUp(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::UpArrow);
}
bool CHeadlessPresenter::ClickScrollDown(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::DownArrow);
}
bool CHeadlessPresenter::ClickScrollPageUp(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::PageUp);
}
bool CHeadlessPresenter::ClickScrollPageDown(int barId) {
    return ClickBarPart(*this, FindControl(barId), CScrollBar::Part::PageDown);
}

CWnd* CHeadlessPresenter::ActiveWindow() const {
    if (AfxGetApp() == nullptr) return nullptr;
    if (CWnd* w = App().GetActiveWindow()) return w;
    const auto& tops = App().TopLevelWindows();
    return tops.empty() ? nullptr : tops.back();
}

CWnd* CHeadlessPresenter::FindControl(int id) const {
    if (AfxGetApp() == nullptr) return nullptr;
    if (CWnd* found = FindInTree(ActiveWindow(), id)) return found;
    const auto& tops = App().TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (CWnd* found = FindInTree(*it, id)) return found;
    }
    return nullptr;
}

std::string CHeadlessPresenter::ControlText(int id) const {
    CWnd* c = FindControl(id);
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
    std::vector<RecordedMessageBox> out = std::move(m_boxes);
    m_boxes.clear();
    return out;
}

std::vector<std::string> CHeadlessPresenter::MessageBoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : m_boxes) out.push_back(b.text);
    return out;
}

bool CHeadlessPresenter::SavePng(CWnd& window, const std::string& path, bool withPopups) {
    if (AfxGetApp() == nullptr || !window.IsWindow()) return false;
    App().PaintAll();
    CWnd* top = window.GetTopLevelParent();
    cairo_surface_t* surface = top->GetSurface();
    if (surface == nullptr) return false;
    cairo_surface_flush(surface);
    const CRect r =
        top == &window ? CRect(CPoint(0, 0), top->GetWindowRect().Size()) : window.RectInTopLevel();
    const CRect device = ToDeviceCover(r, m_scale);
    cairo_surface_t* part = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, std::max(1, device.Width()), std::max(1, device.Height()));
    cairo_t* cr = cairo_create(part);
    // Copy device pixels one to one: the pattern undoes the source's device scale.
    auto paint = [&](cairo_surface_t* source, CPoint deviceOffset) {
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 1.0 / m_scale, 1.0 / m_scale);
        cairo_matrix_translate(&m, deviceOffset.x, deviceOffset.y);
        cairo_pattern_set_matrix(cairo_get_source(cr), &m);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    };
    paint(surface, device.TopLeft());
    if (withPopups) {
        const CPoint topOrigin = top->GetWindowRect().TopLeft();
        for (const auto& [id, w] : m_windows) {
            if (w.role != WindowRole::Popup || !App().IsLive(w.window)) continue;
            if (w.window->GetTopLevelParent() != top) continue;
            cairo_surface_t* popup = App().PopupSurface(w.window);
            if (popup == nullptr) continue;
            cairo_surface_flush(popup);
            const CPoint at = w.screenRect.TopLeft() - topOrigin;
            paint(popup, CPoint(device.left - ToDevice(at.x, m_scale),
                                device.top - ToDevice(at.y, m_scale)));
        }
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(part, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(part);
    return ok;
}

COLORREF CHeadlessPresenter::PixelAt(CWnd& window, CPoint point) {
    if (AfxGetApp() == nullptr || !window.IsWindow()) return 0;
    App().PaintAll();
    CWnd* top = window.GetTopLevelParent();
    cairo_surface_t* surface = top->GetSurface();
    cairo_surface_flush(surface);
    const CPoint logical = point + window.ClientOriginInTopLevel();
    const CPoint p(ToDevice(logical.x, m_scale), ToDevice(logical.y, m_scale));
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + p.y * stride);
    const std::uint32_t v = row[p.x];
    return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
               static_cast<int>(v & 0xFF));
}
