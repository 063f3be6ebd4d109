/*
 * Builds dialog windows from templates and gives them dialog keyboard and modal behaviour. Build
 * resolves a template id through the application's resources, converts the template's dialog units
 * to pixels and creates either a child or a top-level window. CreateControls then makes one owned
 * child control for each template entry, and only after that does OnInitDialog run. DoModal builds
 * with modal set and runs the application's modal loop until EndDialog sets m_ended; by default
 * OK, Cancel and the close box all reach EndDialog through WM_COMMAND and OnCommand. Tab order and
 * the default button are recomputed from the current children on every call.
 */
#include "framework/dialog.h"

#include "framework/button.h"
#include "framework/combo_box.h"
#include "framework/edit.h"
#include "framework/scroll_bar.h"
#include "framework/static_ctrl.h"
#include "framework/win_app.h"

CDialog::CDialog(int templateId, CWnd* parent)
    : m_templateId(templateId), m_parentForCreate(parent) {}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parentForCreate(parent) {}

// Only records the id and parent; the shared Create() below does the work and refuses to rebuild a
// window that already exists.
bool CDialog::Create(int templateId, CWnd* parent) {
    m_templateId = templateId;
    m_parentForCreate = parent;
    return Create();
}

bool CDialog::Create(const DialogTemplate& dialogTemplate, CWnd* parent) {
    // A zero id makes Build use m_template as given instead of reloading it from the resources.
    m_templateId = 0;
    m_template = dialogTemplate;
    m_parentForCreate = parent;
    return Create();
}

void CDialog::SetTemplate(const DialogTemplate& dialogTemplate, CWnd* parent) {
    // As in Create: clearing the id keeps Build from replacing this template with a resource one.
    m_templateId = 0;
    m_template = dialogTemplate;
    m_parentForCreate = parent;
}

bool CDialog::Create() {
    if (IsWindow()) return false;
    return Build(m_parentForCreate, false);
}

// Finds the template, makes the window (a child, or a top-level window placed relative to
// its owner), builds the controls and runs OnInitDialog.
bool CDialog::Build(CWnd* parent, bool modal) {
    CWinApp* app = AfxGetApp();
    // With an id set, the resource template is copied into m_template on every build. A missing
    // application or an unknown id fails before any window is made.
    if (m_templateId != 0) {
        const DialogTemplate* t = app ? app->Resources().FindDialog(m_templateId) : nullptr;
        if (t == nullptr) return false;
        m_template = *t;
    }
    // These are reset on each build so one object can be shown again. The result stays IDCANCEL
    // until EndDialog sets another.
    m_modal = modal;
    m_ended = false;
    m_result = IDCANCEL;
    const DialogTemplate& t = m_template;
    // Each value is converted on its own and rounded half away from zero. For example, a cx of 177
    // units gives 177 * 6 / 4 = 265.5, which becomes 266 pixels.
    const CSize size(DialogUnitsToPixelsX(t.rect.cx), DialogUnitsToPixelsY(t.rect.cy));
    const CPoint offset(DialogUnitsToPixelsX(t.rect.x), DialogUnitsToPixelsY(t.rect.y));
    // A child window only when modeless, with a live parent and the WS_CHILD style. Modal dialogs
    // are always top-level.
    const bool child =
        !modal && parent != nullptr && parent->IsWindow() && (t.style & WS_CHILD) != 0;
    bool ok = false;
    if (child) {
        ok = CreateChild(parent, 0, CRect(offset, size), t.caption, t.style | WS_VISIBLE);
    } else {
        // The template position is taken as relative to the owner's window rectangle. For example,
        // an owner at screen (100, 50) and x = 10 units (15 pixels) gives a screen x of 115.
        // Without an owner, the offset is used as screen coordinates.
        CWnd* owner =
            parent != nullptr && parent->IsWindow() ? parent->GetTopLevelParent() : nullptr;
        CRect screen(offset, size);
        if (owner != nullptr) screen.OffsetRect(owner->GetWindowRect().TopLeft());
        ok = CreateTopLevel(t.caption, screen, modal ? WindowRole::Modal : WindowRole::Modeless,
                            owner);
        if (ok && (t.style & DS_CENTER)) CenterWindow(owner);
    }
    if (!ok) return false;
    CFont font;
    // The point size is multiplied by 10, so the default 8-point font is passed as 80.
    font.CreatePointFont(t.font.pointSize * 10, t.font.face);
    SetFont(&font, false);
    CreateControls();
    // IsWindow is rechecked because OnInitDialog may destroy the dialog. When it returns false,
    // the focus is left wherever OnInitDialog put it.
    if (OnInitDialog() && IsWindow()) {
        if (CWnd* first = GetNextDlgTabItem(nullptr)) GotoDlgCtrl(first);
    }
    // The return value reports whether the window survived initialisation.
    if (IsWindow()) Invalidate();
    return IsWindow();
}

void CDialog::CreateControls() {
    CWinApp* app = AfxGetApp();
    for (const DialogControl& c : m_template.controls) {
        // For example, y = 10 and cy = 12 units give top 10 * 13 / 8 = 16.25, which becomes 16,
        // and bottom 22 * 13 / 8 = 35.75, which becomes 36, so the control is 20 pixels high.
        const CRect rect = ::MapDialogRect(c.rect);
        // The template's visible and enabled flags become WS_VISIBLE and WS_DISABLED on top of the
        // extra style bits.
        const DWORD common =
            c.style | (c.visible ? WS_VISIBLE : 0u) | (c.enabled ? 0u : WS_DISABLED);
        std::unique_ptr<CWnd> wnd;
        switch (c.kind) {
            case ControlKind::LeftText:
            case ControlKind::CentredText:
            case ControlKind::RightText:
            case ControlKind::Frame:
            case ControlKind::Icon:
            case ControlKind::Picture: {
                DWORD type = SS_LEFT;
                if (c.kind == ControlKind::CentredText) type = SS_CENTER;
                if (c.kind == ControlKind::RightText) type = SS_RIGHT;
                if (c.kind == ControlKind::Frame) type = SS_ETCHEDFRAME;
                if (c.kind == ControlKind::Icon) type = SS_ICON;
                if (c.kind == ControlKind::Picture) type = SS_BITMAP;
                auto s = std::make_unique<CStatic>();
                // The type bits are cleared first so the control kind decides the static type even
                // if the extra style carries SS_ bits.
                s->Create(c.text, (common & ~SS_TYPEMASK) | type, rect, this, c.id);
                if ((c.kind == ControlKind::Icon || c.kind == ControlKind::Picture) &&
                    app != nullptr) {
                    // The lookup tries the table that matches the kind first and then the other
                    // tables, so an id stored in the other table still shows. When no image is
                    // found, the static is left without one.
                    const CBitmap* image = c.kind == ControlKind::Icon
                                               ? app->Resources().FindIcon(c.imageId)
                                               : app->Resources().FindBitmap(c.imageId);
                    if (image == nullptr) image = app->Resources().FindBitmap(c.imageId);
                    if (image == nullptr) image = app->Resources().FindIcon(c.imageId);
                    if (image != nullptr) s->SetBitmap(*image);
                }
                wnd = std::move(s);
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton:
            case ControlKind::OwnerDrawButton: {
                DWORD type = BS_PUSHBUTTON;
                if (c.kind == ControlKind::DefaultPushButton) type = BS_DEFPUSHBUTTON;
                if (c.kind == ControlKind::OwnerDrawButton) type = BS_OWNERDRAW;
                auto b = std::make_unique<CButton>();
                // As with statics, the kind overrides any BS_ type bits in the extra style.
                b->Create(c.text, (common & ~BS_TYPEMASK) | type, rect, this, c.id);
                wnd = std::move(b);
                break;
            }
            case ControlKind::Edit: {
                auto e = std::make_unique<CEdit>();
                e->Create(common, rect, this, c.id);
                // The text is set after creation, so a non-empty initial text already sends
                // EN_UPDATE and EN_CHANGE to the dialog before OnInitDialog runs.
                if (!c.text.empty()) e->SetWindowText(c.text);
                wnd = std::move(e);
                break;
            }
            case ControlKind::DropDownList: {
                auto cb = std::make_unique<CComboBox>();
                cb->Create(common, rect, this, c.id);
                for (const std::string& entry : c.listEntries) cb->AddString(entry);
                wnd = std::move(cb);
                break;
            }
            case ControlKind::VerticalScrollBar: {
                auto sb = std::make_unique<CScrollBar>();
                sb->Create(common, rect, this, c.id);
                wnd = std::move(sb);
                break;
            }
        }
        // Controls that were created are handed to the dialog to own, in template order.
        if (wnd) AdoptOwnedChild(std::move(wnd));
    }
}

int CDialog::DoModal() {
    CWinApp* app = AfxGetApp();
    // Without an application, or while this dialog is already shown, nothing is built and the
    // result is IDCANCEL.
    if (app == nullptr || IsWindow()) return IDCANCEL;
    // A parent that is null or no longer live falls back to the main window as owner.
    CWnd* owner = m_parentForCreate != nullptr && app->IsLive(m_parentForCreate)
                      ? m_parentForCreate
                      : app->GetMainWnd();
    // The focus is remembered so it can be given back after the dialog closes, but only if nothing
    // else has taken the focus by then.
    CWnd* savedFocus = app->m_pFocus;
    if (!Build(owner, true)) {
        if (IsWindow()) DestroyWindow();
        return IDCANCEL;
    }
    ShowWindow(SW_SHOW);
    // An EndDialog call made during OnInitDialog skips the loop entirely. The result is read
    // before DestroyWindow.
    if (!m_ended) app->RunModalLoop(*this);
    const int result = m_result;
    DestroyWindow();
    if (app->IsLive(savedFocus) && app->m_pFocus == nullptr) savedFocus->SetFocus();
    return result;
}

void CDialog::EndDialog(int result) {
    // Only records the result; the modal loop notices m_ended. The window is not destroyed here.
    m_result = result;
    m_ended = true;
}

bool CDialog::OnInitDialog() {
    return true;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(UINT id, UINT code, CWnd* control) {
    // The base handling gets the first chance. Only unhandled clicks with the IDOK or IDCANCEL id
    // reach OnOK or OnCancel.
    if (CWnd::OnCommand(id, code, control)) return true;
    if (code == BN_CLICKED && id == static_cast<UINT>(IDOK)) {
        OnOK();
        return true;
    }
    if (code == BN_CLICKED && id == static_cast<UINT>(IDCANCEL)) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnClose() {
    // The close box is turned into an IDCANCEL click, so it takes the same route as Escape and any
    // Cancel button.
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(IDCANCEL), BN_CLICKED), 0);
}

COLORREF CDialog::GetBackgroundColour() const {
    CWinApp* app = AfxGetApp();
    return app ? app->DialogBkColor() : RGB(192, 192, 192);
}

CWnd* CDialog::GetNextDlgTabItem(CWnd* control, bool previous) const {
    std::vector<CWnd*> stops;
    for (CWnd* c : GetChildren()) {
        // Tab stops are collected afresh on every call in child order. A control must have
        // WS_TABSTOP, be visible and be enabled.
        if ((c->GetStyle() & WS_TABSTOP) && c->IsVisibleFlag() && c->IsWindowEnabled())
            stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    // A control that is not a stop, or null, starts the cycle at the first stop (or at the last
    // one when going backwards).
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    const size_t i = static_cast<size_t>(it - stops.begin());
    const size_t n = stops.size();
    // The index wraps around. With 3 stops and i = 0, going backwards gives (0 + 3 - 1) % 3 = 2.
    return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control == nullptr) return;
    control->SetFocus();
    // The text is selected only if the focus really landed on the edit, since SetFocus can leave
    // it elsewhere.
    if (auto* edit = DynamicDowncast<CEdit>(control); edit != nullptr && GetFocus() == edit) {
        edit->SetSel(0, -1);
    }
}

void CDialog::NextDlgCtrl() {
    CWnd* focus = GetFocus();
    // A focus that is not on one of this dialog's direct children counts as none, so Tab goes to
    // the first stop.
    GotoDlgCtrl(
        GetNextDlgTabItem(focus != nullptr && focus->GetParent() == this ? focus : nullptr));
}

void CDialog::PrevDlgCtrl() {
    CWnd* focus = GetFocus();
    GotoDlgCtrl(
        GetNextDlgTabItem(focus != nullptr && focus->GetParent() == this ? focus : nullptr, true));
}

int CDialog::GetDefID() const {
    for (CWnd* c : GetChildren()) {
        if (auto* b = DynamicDowncast<CButton>(c); b != nullptr && b->IsDefault())
            return b->GetDlgCtrlID();
    }
    // The first default button among the children wins. Without one, the result is IDOK even if no
    // IDOK control exists.
    return IDOK;
}

bool CDialog::PreTranslateKey(UINT vk, bool down) {
    // Key releases are never consumed.
    if (!down) return false;
    CWinApp* app = AfxGetApp();
    CWnd* focus = GetFocus();
    switch (vk) {
        case VK_TAB:
            if (app && app->Keyboard().IsPhysicallyDown(VK_SHIFT)) {
                PrevDlgCtrl();
            } else {
                NextDlgCtrl();
            }
            return true;
        case VK_RETURN: {
            // Enter on a focused plain push button inside the dialog clicks that button directly
            // instead of the default one.
            auto* button = DynamicDowncast<CButton>(focus);
            if (button != nullptr && !button->IsOwnerDraw() && IsChild(button)) {
                button->Click();
                return true;
            }
            const int id = GetDefID();
            CWnd* control = GetDlgItem(id);
            // A disabled default button swallows Enter without sending anything. A missing control
            // still sends the command, with a null control.
            if (control != nullptr && !control->IsWindowEnabled()) return true;
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(control));
            return true;
        }
        case VK_ESCAPE: {
            // Escape always sends IDCANCEL, even when there is no Cancel control.
            CWnd* control = GetDlgItem(IDCANCEL);
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(IDCANCEL), BN_CLICKED),
                        reinterpret_cast<LPARAM>(control));
            return true;
        }
        default:
            return false;
    }
}
