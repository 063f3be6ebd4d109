#pragma once

#include <string>

#include "framework/button.h"

// A two-state owner-drawn button: shows text0 raised in state 0 and text1 pressed in state 1.
// A press flips the state before the click reaches the panel, so the panel's click handler
// reads the new state; the panel sets the state itself when it shows a stored value.
//
// The state never flips directly on input: input sets `pending`, and the next drawing that
// finds pending set clears it and flips the state before drawing. One press and release of
// the mouse, or of Space while the button has the focus, flips exactly once; a press that
// ends outside the button (no click) puts the state back. A double click flips once more and
// posts the double click to the parent, which treats it as a second click.
class CToggleButton : public CButton {
    DECLARE_DYNAMIC(CToggleButton, CButton)

public:
    // Texts from the string table.
    CToggleButton(unsigned text0Id, unsigned text1Id);
    // Texts given directly.
    CToggleButton(std::string text0, std::string text1);

    // Stores the state and repaints at once; the panel is not notified.
    void SetState(int state);
    int GetState() const { return state; }
    // Flips through the pending mechanism and repaints at once; no click notification.
    void ToggleFromKeyboard();
    // The text drawn for the current state.
    std::string CurrentText() const;
    std::string ShownText() const override { return CurrentText(); }
    int ShownState() const override { return state; }

    void DrawItem(DRAWITEMSTRUCT* item) override;

    int state = 0;
    std::string text0;
    std::string text1;
    int pending = 0;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    void RepaintNow();
    bool m_pressActive = false;     // a mouse or Space press is in progress
    bool m_flippedInPress = false;  // the press has already flipped the state
};
