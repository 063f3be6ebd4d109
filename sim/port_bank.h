#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sim {

// The twelve byte-wide ports of the module and their lines. Values are logical: the physical
// data lines carry them inverted when the data polarity is negative.
class PortBank {
public:
    static constexpr int kPorts = 12;

    enum Handshake { kNone = 0, kLead, kTrail, kPulse, kPart, kStrobe };

    struct Port {
        std::uint8_t latch = 0;    // last value sourced
        bool input = true;         // direction: sampling (true) or driving (false)
        std::uint8_t samples = 0;  // samples taken since the last sourcing, modulo 256
        bool dataNegative = false;
        bool flagNegative = false;
        bool controlNegative = false;
        bool controlState = false;
        int handshake = kNone;
        double delay = 2e-6;
        // The outside world (not changed by a reset):
        std::optional<std::uint8_t> fixedInput;  // physical lines driven from outside
        bool flagLine = true;                    // physical flag line
    };

    PortBank() { Reset(); }

    // A group of width w bytes at port p exists: BYTE anywhere, WORD at even ports, LWOR at 0,
    // 4 and 8, LW64 and LW96 at port 0 only.
    static bool ValidGroup(long port, int width);

    // Puts every port into its reset state; the outside world stays as it is.
    void Reset();

    Port& At(int port) { return m_ports[static_cast<std::size_t>(port)]; }
    const Port& At(int port) const { return m_ports[static_cast<std::size_t>(port)]; }

    // The group's bytes, most significant (port p) first.
    void Source(int port, int width, const std::uint8_t* bytes);
    void ReadLatch(int port, int width, std::uint8_t* bytes) const;
    // Takes one sample of the group; its ports become inputs.
    void Measure(int port, int width, std::uint8_t* bytes);
    // What the group's lines show now, without sampling.
    void Monitor(int port, int width, std::uint8_t* bytes) const;

    // The measured flag of a port: the physical line, inverted by a negative polarity.
    bool MeasureFlag(int port) const;

private:
    std::uint8_t InputValue(const Port& p) const;
    std::array<Port, kPorts> m_ports;
};

}  // namespace sim
