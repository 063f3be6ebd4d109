#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/module.h"
#include "sim/server.h"

namespace sim {

// What the t5150-sim command line asks for.
struct SimulatorSettings {
    Server::Options server;
    Identity identity;
    Faults faults;
    std::string logPath;  // empty = no log, "-" = standard error
    bool help = false;
};

// Parses the arguments after the program name. Returns false with a reason in error.
bool ParseSimulatorArguments(const std::vector<std::string>& args, SimulatorSettings& settings,
                             std::string& error);

// Adds one --fault value to faults: "none", "noreply[:n]", "delay:<ms>[:n]",
// "error:<code>" or "drop" (n = 0 means until cleared).
bool ParseFaultOption(std::string_view text, Faults& faults, std::string& error);

std::string SimulatorUsage();

}  // namespace sim
