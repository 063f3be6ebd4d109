/*
 * Registers the program's numbered texts in a string table, one Add call per resource id, so that
 * other code can fetch each text by its id.
 */
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

// The program's numbered texts. Some spellings are the program's own ("Insuffiecient") and
// are kept as they are, since scenarios and users compare them.
void AddSfpStrings(CStringTable& s) {
    s.Add(IDS_SELF_TEST_PASSED, "Self Test Passed.");
    s.Add(IDS_SYSTEM_ERROR, "System Error/Time Out!");
    s.Add(IDS_STATUS_PANEL, "Status Panel");
    s.Add(IDS_MAIN_PANEL, "Main Panel");
    s.Add(IDS_TIME_OUT, "Time Out !");
    // A format text: %ld takes the instrument's error number as a long and %s its message, in that
    // order.
    s.Add(IDS_INSTRUMENT_ERROR, "Instrument reports error: %ld  %s");
    s.Add(IDS_API_FAILURE, "API failure.");
    // Both identification ids get the same text, so either id reads back identical text.
    s.Add(IDS_IDENTIFICATION, "TALMERE-QUINTON,T5150");
    s.Add(IDS_IDENTIFICATION_ALT, "TALMERE-QUINTON,T5150");
    s.Add(IDS_READ, "Read");
    s.Add(IDS_WRITE, "Write");
    // %d takes the byte count as an int.
    s.Add(IDS_BYTES, "%d Bytes");
    s.Add(IDS_POSITIVE, "Positive");
    s.Add(IDS_NEGATIVE, "Negative");
    s.Add(IDS_OFF, "Off");
    s.Add(IDS_ON, "On");
    s.Add(IDS_TRACE_PANEL, "Trace Panel");
    s.Add(IDS_OUT_OF_CATALOG, "Out of catalog space");
    s.Add(IDS_INSUFFICIENT_MEMORY, "Insuffiecient Memory");
    s.Add(IDS_BINARY, "Binary");
    s.Add(IDS_ASCII_HEX, "ASCII-Hex");
    // These two texts report that a needed library did not load and that the panel is created as a
    // non-live panel instead.
    s.Add(IDS_CANNOT_LOAD_VISA, "Cannot load visa32.dll, Creating non-live panel.");
    s.Add(IDS_CANNOT_LOAD_DRIVER,
          "Cannot load tqt5150_32.dll, tqparse32.dll or tqlowio32.dll, Creating non-live panel.");
    s.Add(IDS_BUSY, "The SFP is already busy doing Instrument IO.");
    s.Add(IDS_MAIN_TITLE, "Corvant T5150 Digital I/O");
    s.Add(IDS_APP_TITLE, "Corvant T5150 SFP");
}
