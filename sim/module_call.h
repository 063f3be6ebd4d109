// One program message unit being executed by ModuleState: its parameter checks and reply helpers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sim/header_pattern.h"
#include "sim/module_state.h"
#include "sim/scpi_lexer.h"

namespace sim {

// One unit being executed: what its header matched, its parameters and its reply. The checks
// return false after recording the first SCPI error number in `error`.
struct ModuleState::Call {
    const HeaderMatch& match;
    const std::vector<Parameter>& params;
    std::string& reply;
    int error = 0;

    bool Fail(int code) {
        if (error == 0) error = code;
        return false;
    }

    // min..max parameters.
    bool Count(std::size_t min, std::size_t max);
    // The parameter must be numeric (not character, string or block data).
    bool RequireNumeric(const Parameter& p);
    bool Number(const Parameter& p, double& out);
    bool Int(std::size_t index, long long lo, long long hi, long long& out);
    bool Bool(std::size_t index, bool& out);
    // A character parameter that is one of the mnemonics; out = its position.
    bool Keyword(std::size_t index, std::initializer_list<std::string_view> mnemonics, int& out);
    // A time in seconds, with an optional unit suffix; MIN, MAX and DEF as given.
    bool Seconds(std::size_t index, double min, double max, double def, double& out);
    // A trace name, normalised.
    bool Name(std::size_t index, std::string& out);
};

// Reply fields: integers in decimal, reals as %.6E, both in the C locale whatever the process
// locale says.
void AppendInt(std::string& out, long long v);
void AppendReal(std::string& out, double v);

}  // namespace sim
