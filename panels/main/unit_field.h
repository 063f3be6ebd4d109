#pragma once

#include <string>
#include <string_view>

#include "framework/object.h"

class CWnd;

// Writes a number with an engineering prefix and a unit ("150 uS", "1.5 mS") into an edit
// control of its parent window, and reads such a text back. It has no window of its own.
// Number text never depends on the process locale: a decimal point is always ".".
class CUnitField : public CObject {
    DECLARE_DYNAMIC(CUnitField, CObject)

public:
    CUnitField(CWnd* parent, int controlId, std::string unit);

    // Shows x without a prefix ("2e-06 S").
    void DisplayPlain(double x);
    // Shows x with an engineering prefix ("2 uS"). Does not change the stored value.
    void Display(double x);
    // Reads the edit's text and returns the number it holds in base units; 0 when the text
    // holds no number (the stored value then stays as it was).
    double Parse();

    void SetShowUnit(bool on) { showUnit = on ? 1 : 0; }
    double Value() const { return value; }
    double PlainValue() const { return plainValue; }
    const std::string& Text() const { return text; }
    int ControlId() const { return controlId; }

    // The text rules without the edit control, for the members above and for tests.
    static std::string FormatNumber(double x);  // like "%g", always with a "."
    static std::string PlainText(double x, std::string_view unit, bool showUnit);
    static std::string EngineeringText(double x, std::string_view unit, bool showUnit);
    // Reads a decimal number (optional blanks, sign, digits with an optional point, optional
    // exponent) from the start of `source`, then an optional prefix letter after blanks.
    // Returns false when no number starts the text.
    static bool ParseText(std::string_view source, double& result);

private:
    void SetEditText(const std::string& newText);

    std::string text;
    std::string unit;
    int showUnit = 1;
    double plainValue = 0.0;
    double value = 0.0;
    int controlId;
    CWnd* parent;  // not owned
};
