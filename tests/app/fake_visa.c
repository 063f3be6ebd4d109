/* A VISA library that exports the entry points the program binds and finds nothing: every
 * call reports an error. Used to start the program "with a VISA library". */
#define FAKE_ENTRY(name)    \
    int name(void) {        \
        return -1073807360; \
    } /* VI_ERROR_SYSTEM_ERROR */

FAKE_ENTRY(viOpenDefaultRM)
FAKE_ENTRY(viFindRsrc)
FAKE_ENTRY(viFindNext)
FAKE_ENTRY(viOpen)
FAKE_ENTRY(viGetAttribute)
FAKE_ENTRY(viWrite)
FAKE_ENTRY(viRead)
FAKE_ENTRY(viClose)
#ifndef FAKE_VISA_PARTIAL
FAKE_ENTRY(viFlush)
#endif
