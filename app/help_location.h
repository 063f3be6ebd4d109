#pragma once

#include <string>

// Where the help contents are: help/index.html next to the running program when it is there
// (the build and an installation put the pages there), otherwise the pages in the source tree.
std::string HelpContentsLocation();
