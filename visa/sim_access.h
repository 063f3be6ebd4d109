/* Extensions of this VISA library for tests and tools: reach the simulated module behind a
 * session on an in-process bus resource. Not part of the VISA standard; look them up with dlsym
 * and treat their absence as "no simulated module". */
#ifndef SFP_VISA_SIM_ACCESS_H
#define SFP_VISA_SIM_ACCESS_H

#include "visa/visa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The sim::Module behind the session (valid while the session is open), or VI_NULL when the
 * session does not lead to an in-process simulated module. */
SFP_VISA_EXPORT void* sfpvisa_SimModule(ViSession vi);

typedef void* (*SfpVisaSimModuleFn)(ViSession vi);

#ifdef __cplusplus
}
#endif

#endif
