#pragma once

// The program's version, as the About box shows it and `t5150-sfp --version` prints it.
inline constexpr const char* kSfpVersion = "A.02.02";
