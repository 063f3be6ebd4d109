// The common commands (identification, reset, self test, status registers) and the SYSTem
// subsystem (error queue, version).
#include <cstdint>

#include "sim/module_call.h"

namespace sim {

// Bit 0x04 is set while the error queue holds entries, and bit 0x20 when any ESR bit enabled by
// ESE is set. Bit 0x40 summarises the other bits that SRE enables. For example, errors pending
// with SRE = 0x04 give 0x44.
std::uint8_t ModuleState::StatusByte() const {
    unsigned stb = 0;
    if (!m_errors.Empty()) stb |= 0x04;
    if ((m_esr & m_ese) != 0) stb |= 0x20;
    if ((stb & m_sre & ~0x40u) != 0) stb |= 0x40;
    return static_cast<std::uint8_t>(stb);
}

void ModuleState::Idn(Call& c) {
    if (!c.Count(0, 0)) return;
    c.reply = identity.manufacturer + ',' + identity.model + ',' + identity.serial + ',' +
              identity.firmware;
}

void ModuleState::Rst(Call& c) {
    if (!c.Count(0, 0)) return;
    m_ports.Reset();
}

void ModuleState::Tst(Call& c) {
    if (!c.Count(0, 0)) return;
    // A nonzero result also queues error -330, as well as being the reply.
    if (m_selfTestResult != 0) PushError(-330);
    AppendInt(c.reply, m_selfTestResult);
}

void ModuleState::Cls(Call& c) {
    if (!c.Count(0, 0)) return;
    m_errors.Clear();
    m_esr = 0;
}

void ModuleState::EsrQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    // Reading the event status register clears it, so a second *ESR? right after replies 0.
    AppendInt(c.reply, m_esr);
    m_esr = 0;
}

void ModuleState::Ese(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, 0, 255, v)) return;
    m_ese = static_cast<unsigned>(v);
}

void ModuleState::EseQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, m_ese);
}

void ModuleState::Sre(Call& c) {
    long long v = 0;
    if (!c.Count(1, 1) || !c.Int(0, 0, 255, v)) return;
    // Bit 6 is the summary bit itself and cannot be enabled: *SRE 255 stores 191.
    m_sre = static_cast<unsigned>(v) & ~0x40u;
}

void ModuleState::SreQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, m_sre);
}

void ModuleState::StbQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, StatusByte());
}

void ModuleState::Opc(Call& c) {
    // Sets the operation-complete bit of ESR at once.
    if (c.Count(0, 0)) m_esr |= 0x01;
}

void ModuleState::OpcQuery(Call& c) {
    // Always replies "1", at once.
    if (c.Count(0, 0)) c.reply = "1";
}

void ModuleState::Wai(Call& c) {
    c.Count(0, 0);
}

// A bus trigger (VISA viAssertTrigger, VXI-11 device_trigger) starts nothing on this module; it is
// only accepted.
void ModuleState::Trg(Call& c) {
    c.Count(0, 0);
}

void ModuleState::ErrorQuery(Call& c) {
    // Each query removes the entry it reports.
    if (c.Count(0, 0)) c.reply = m_errors.PopFormatted();
}

void ModuleState::ErrorCountQuery(Call& c) {
    if (c.Count(0, 0)) AppendInt(c.reply, static_cast<long long>(m_errors.Count()));
}

void ModuleState::VersionQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = "1999.0";
}

}  // namespace sim
