/*
 * Builds a dialog template at run time, sized to the text wrapped at 420 pixels, with one
 * left-aligned static and a centred OK button, then runs it as a modal dialog. The type is stored
 * but plays no part in the layout, so every box shows only OK. AfxMessageBox captions the box with
 * the application name, owns it by the main window and returns IDOK.
 */
#include "framework/message_box.h"

#include <algorithm>

#include "framework/text_wrap.h"
#include "framework/win_app.h"

namespace {

constexpr int kMaxTextWidth = 420;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

int PixelsToUnitsX(int px) {
    // Rounds up, so a pixel size never turns into fewer dialog units than it needs: 10 pixels give
    // the ceiling of 40 / kDialogBaseUnitX.
    return (px * 4 + kDialogBaseUnitX - 1) / kDialogBaseUnitX;
}
int PixelsToUnitsY(int px) {
    return (px * 8 + kDialogBaseUnitY - 1) / kDialogBaseUnitY;
}

}  // namespace

CMessageBox::CMessageBox(std::string text, std::string caption, UINT type, CWnd* owner)
    : m_text(std::move(text)), m_caption(std::move(caption)), m_type(type), m_owner(owner) {}

int CMessageBox::DoModal() {
    const CFont& font = CFont::DialogFont();
    const SWrappedText wrapped = WrapText(m_text, font, kMaxTextWidth);
    const int lineHeight = CDC::MeasureFont(font).height;
    // Empty text still measures one pixel, and two pixels are added as slack.
    const int textW = std::max(wrapped.widest, 1) + 2;
    const int textH = wrapped.lines * lineHeight;
    // The box is never narrower than the button plus its two margins.
    const int width = std::max(textW + 2 * kMargin, kButtonWidth + 2 * kMargin);
    const int height = kMargin + textH + kMargin + kButtonHeight + 10;

    DialogTemplate t;
    t.caption = m_caption;
    t.style = DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU | WS_POPUP;
    t.rect = {0, 0, PixelsToUnitsX(width), PixelsToUnitsY(height)};
    // The width after the round trip through dialog units, so the button is centred on the width
    // the dialog really gets.
    const int fullW = DialogUnitsToPixelsX(t.rect.cx);
    DialogControl text;
    text.id = kTextId;
    text.kind = ControlKind::LeftText;
    text.text = wrapped.text;
    text.style = SS_NOPREFIX;
    text.rect = {PixelsToUnitsX(kMargin), PixelsToUnitsY(kMargin), PixelsToUnitsX(textW) + 1,
                 PixelsToUnitsY(textH) + 1};
    DialogControl ok;
    ok.id = kOkId;
    ok.kind = ControlKind::DefaultPushButton;
    ok.text = "OK";
    ok.style = WS_TABSTOP;
    ok.rect = {PixelsToUnitsX((fullW - kButtonWidth) / 2),
               PixelsToUnitsY(kMargin + textH + kMargin), PixelsToUnitsX(kButtonWidth),
               PixelsToUnitsY(kButtonHeight)};
    t.controls = {text, ok};
    SetTemplate(t, m_owner);
    return CDialog::DoModal();
}

int AfxMessageBox(const std::string& text, UINT type, UINT /*helpId*/) {
    CWinApp* app = AfxGetApp();
    // Without an application nothing is shown, but the answer is still IDOK.
    if (app == nullptr) return IDOK;
    CMessageBox box(text, app->GetAppName(), type, app->GetMainWnd());
    box.DoModal();
    return IDOK;
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    return AfxMessageBox(AfxLoadString(stringId), type, helpId);
}
