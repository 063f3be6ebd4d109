/* A driver library that exports the 43 entry points and opens no session: every one answers
 * VI_ERROR_SYSTEM_ERROR whatever it is given. */
#include "driver/tqt5150_entry_points.h"

#define FAKE_ENTRY(ret, name, params, member) \
    int tqt5150_##name(void) {                \
        return -1073807360;                   \
    }

TQT5150_ENTRY_POINTS(FAKE_ENTRY)
