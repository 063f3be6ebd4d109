/*
 * Checks which port groups exist, resets ports while keeping the values applied from outside, and
 * moves bytes between callers and the per-port latches. Source loads latches and turns ports into
 * outputs. Measure turns them into inputs and counts one sample before reading. Monitor reads
 * without changing anything. A port with no outside value reads as its latch plus its sample
 * count, so repeated measurements differ.
 */
#include "sim/port_bank.h"

namespace sim {

// Widths 1, 2 and 4 must sit at aligned ports, which keeps the group within the twelve ports. For
// example, port 8 with width 4 covers ports 8 to 11, and port 11 with width 4 is rejected.
bool PortBank::ValidGroup(long port, int width) {
    if (port < 0 || port >= kPorts) return false;
    switch (width) {
        case 1:
            return true;
        case 2:
            return port % 2 == 0;
        case 4:
            return port % 4 == 0;
        case 8:
        case 12:
            return port == 0;
        default:
            return false;
    }
}

// Every field takes its default from a fresh Port except fixedInput and flagLine, which are copied
// back.
void PortBank::Reset() {
    for (Port& p : m_ports) {
        Port fresh;
        fresh.fixedInput = p.fixedInput;
        fresh.flagLine = p.flagLine;
        p = fresh;
    }
}

std::uint8_t PortBank::InputValue(const Port& p) const {
    if (p.fixedInput) {
        // The outside value is physical, so with negative data polarity it is inverted to give the
        // logical value.
        return static_cast<std::uint8_t>(*p.fixedInput ^ (p.dataNegative ? 0xFF : 0x00));
    }
    // The sum wraps modulo 256: a latch of 0xFE with 3 samples reads 0x01.
    return static_cast<std::uint8_t>(p.latch + p.samples);
}

void PortBank::Source(int port, int width, const std::uint8_t* bytes) {
    for (int i = 0; i < width; ++i) {
        Port& p = At(port + i);
        p.latch = bytes[i];
        p.input = false;
        p.samples = 0;
    }
}

void PortBank::ReadLatch(int port, int width, std::uint8_t* bytes) const {
    for (int i = 0; i < width; ++i) bytes[i] = At(port + i).latch;
}

void PortBank::Measure(int port, int width, std::uint8_t* bytes) {
    for (int i = 0; i < width; ++i) {
        Port& p = At(port + i);
        p.input = true;
        // The count rises before the read, so the first measurement after Source returns the latch
        // plus 1.
        ++p.samples;
        bytes[i] = InputValue(p);
    }
}

void PortBank::Monitor(int port, int width, std::uint8_t* bytes) const {
    for (int i = 0; i < width; ++i) {
        const Port& p = At(port + i);
        bytes[i] = p.input ? InputValue(p) : p.latch;
    }
}

bool PortBank::MeasureFlag(int port) const {
    const Port& p = At(port);
    return p.flagLine != p.flagNegative;
}

}  // namespace sim
