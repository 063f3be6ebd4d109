#pragma once

#include <string>
#include <string_view>

#include "sim/module.h"

namespace sim::testing {

// A module with one session, talking in whole lines.
struct SimClient {
    Module module;
    Session session{module};

    // Sends one line; the reply without its line feed, or "<none>" when there is none.
    std::string Ask(std::string_view line) {
        std::string message(line);
        message += '\n';
        session.Write(message);
        auto reply = session.TakeReply();
        if (!reply) return "<none>";
        std::string text = std::move(reply->bytes);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // Sends a command that must not reply and must not queue an error.
    bool Ok(std::string_view line) {
        const std::string reply = Ask(line);
        const std::string error = Ask("SYST:ERR?");
        return reply == "<none>" && error == "0,\"No error\"";
    }

    // The code of the oldest queued error (0 when none).
    int NextError() { return std::stoi(Ask("SYST:ERR?")); }
};

}  // namespace sim::testing
