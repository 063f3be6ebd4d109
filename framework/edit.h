#pragma once

#include "framework/wnd.h"

// Single-line edit: text limit, caret, selection, typing, Home/End, Left/Right (Shift
// extends the selection), Backspace/Delete. Sends EN_SETFOCUS / EN_KILLFOCUS, and EN_UPDATE
// then EN_CHANGE whenever its text changes (by typing, pasting or by SetWindowText with a
// different text). Focus by Tab selects all the text; focus by a click puts the caret at the
// point. Enter, Escape and Tab are left to the dialog.
//
// Clipboard keys, in the edit that has the focus: Ctrl+C and Ctrl+Insert copy, Ctrl+X and
// Shift+Delete cut, Ctrl+V and Shift+Insert paste, Ctrl+A selects all. Text the user selects
// (mouse, Shift with the arrows, double click, Ctrl+A) becomes the primary selection, which
// the middle button pastes at the point. A paste is typing: the first line of the text, no
// control characters, cut to the text limit (EN_MAXTEXT and a beep when cut), one EN_UPDATE
// and EN_CHANGE, so a parent's filter on those sees pasted text as it sees typed text.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit, CWnd)

public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, int id);

    void SetLimitText(int maxChars);  // 0: no limit (the default is 30000)
    void LimitText(int maxChars) { SetLimitText(maxChars); }
    int GetLimitText() const { return m_limit; }
    // Selection in characters; end -1 means the end of the text.
    void SetSel(int start, int end, bool noScroll = false);
    void GetSel(int& start, int& end) const;
    int GetCaret() const { return m_caret; }
    void ReplaceSel(const std::string& text);  // as typed, within the limit
    void SetWindowText(const std::string& text) override;
    // The clipboard commands (also for read-only edits, where only Copy acts).
    void Copy();
    void Cut();
    void Paste();
    void Clear();  // deletes the selection

    UINT OnGetDlgCode() override { return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL; }

protected:
    void OnPaint(CDC& dc) override;
    bool OnEraseBkgnd(CDC& dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnMButtonDown(UINT flags, CPoint point) override;
    void OnCancelMode() override { m_selecting = false; }

private:
    void SetTextInternal(std::string text, bool notify);
    std::string SelectedText() const;
    void PasteText(const std::string& text);
    // Offers the selection the user has just made as the primary selection.
    void OfferPrimary();
    int CharCount() const;
    int HitCharIndex(int x) const;
    void EnsureCaretVisible();
    CRect TextRect() const;
    // The clipboard keys (Ctrl+C/X/V/A, Ctrl+Insert, Shift+Insert, Shift+Delete); false when
    // the key is none of them.
    bool ClipboardKey(UINT nChar, bool shift, bool ctrl);
    // Backspace or Delete: the selection, else the character before or after the caret.
    void DeleteKey(UINT nChar);

    int m_limit = 30000;
    int m_anchor = 0;  // selection is between anchor and caret (character indices)
    int m_caret = 0;
    int m_scrollX = 0;
    bool m_selecting = false;

protected:
    void TakeOverFrom(CWnd& old) override;
};
