// The trace memory: definition, catalogue, block transfer, deletion, playing and recording.
#include <algorithm>
#include <cstdint>
#include <string>

#include "sim/module_call.h"

namespace sim {

// Returns nullptr when Name rejects the parameter or when no trace has that name. Only the second
// case records -224 here, so callers just return on nullptr.
TraceMemory::Trace* ModuleState::TraceArgument(Call& c, std::size_t index) {
    std::string name;
    if (!c.Name(index, name)) return nullptr;
    TraceMemory::Trace* t = m_traces.Find(name);
    if (t == nullptr) c.Fail(-224);
    return t;
}

void ModuleState::DefineTrace(Call& c) {
    std::string name;
    long long size = 0, fill = 0;
    if (!c.Count(2, 3) || !c.Name(0, name)) return;
    if (!c.Int(1, 1, TraceMemory::kMaxTraceBytes, size)) return;
    // When fill is omitted it stays 0.
    if (c.params.size() == 3 && !c.Int(2, 0, 255, fill)) return;
    c.Fail(m_traces.Define(name, static_cast<std::size_t>(size), static_cast<std::uint8_t>(fill)));
}

void ModuleState::TraceSizeQuery(Call& c) {
    if (!c.Count(1, 1)) return;
    if (TraceMemory::Trace* t = TraceArgument(c, 0)) {
        // A nonzero reported size replaces the real size for every trace, e.g. after setting 4096
        // every query replies 4096.
        AppendInt(c.reply, m_reportedTraceSize != 0 ? m_reportedTraceSize
                                                    : static_cast<long long>(t->bytes.size()));
    }
}

void ModuleState::CatalogQuery(Call& c) {
    if (c.Count(0, 0)) c.reply = m_traces.Catalog();
}

void ModuleState::FreeQuery(Call& c) {
    if (!c.Count(0, 0)) return;
    AppendInt(c.reply, static_cast<long long>(m_traces.FreeBytes()));
    c.reply += ',';
    AppendInt(c.reply, static_cast<long long>(m_traces.UsedBytes()));
}

void ModuleState::TraceData(Call& c) {
    if (!c.Count(2, 2)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const Parameter& block = c.params[1];
    if (block.kind != Parameter::Kind::Block) {
        c.Fail(-104);
        return;
    }
    // The block must hold exactly the trace: a mismatch means the sender's idea of the trace
    // is wrong, and writing part of it would corrupt the trace silently.
    if (block.text.size() > t->bytes.size()) {
        c.Fail(-223);
        return;
    }
    if (block.text.size() < t->bytes.size()) {
        c.Fail(-161);
        return;
    }
    // After the checks the block fills the trace exactly, so every byte is overwritten.
    std::copy(block.text.begin(), block.text.end(), reinterpret_cast<char*>(t->bytes.data()));
}

void ModuleState::TraceDataQuery(Call& c) {
    if (!c.Count(1, 1)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const std::string length = std::to_string(t->bytes.size());
    // The definite-length block header is '#', then the digit count of the length, then the
    // length. For example, a 300-byte trace gives "#3300" followed by the 300 bytes.
    c.reply = '#';
    c.reply += static_cast<char>('0' + length.size());
    c.reply += length;
    c.reply.append(reinterpret_cast<const char*>(t->bytes.data()), t->bytes.size());
}

void ModuleState::DeleteTrace(Call& c) {
    std::string name;
    if (!c.Count(1, 1) || !c.Name(0, name)) return;
    c.Fail(m_traces.Delete(name));
}

void ModuleState::DeleteAllTraces(Call& c) {
    if (c.Count(0, 0)) m_traces.DeleteAll();
}

void ModuleState::TransferTrace(Call& c, bool record) {
    int port = 0, width = 0;
    if (!Group(c, port, width) || !c.Count(1, 1)) return;
    TraceMemory::Trace* t = TraceArgument(c, 0);
    if (t == nullptr) return;
    const auto entryBytes = static_cast<std::size_t>(width);
    // Bytes left over after the last whole entry take no part. With 10 bytes and width 4 there are
    // 2 entries, and the last 2 bytes are neither played nor recorded. A trace shorter than one
    // entry gives 0 entries and fails with -221.
    const std::size_t entries = t->bytes.size() / entryBytes;
    if (entries == 0) {
        c.Fail(-221);
        return;
    }
    // Entries go in trace order. Recording overwrites each entry in place with what the port
    // measures, and playing sends each one to the port.
    for (std::size_t e = 0; e < entries; ++e) {
        std::uint8_t* entry = t->bytes.data() + e * entryBytes;
        if (record) {
            m_ports.Measure(port, width, entry);
        } else {
            m_ports.Source(port, width, entry);
        }
    }
}

void ModuleState::PlayTrace(Call& c) {
    TransferTrace(c, false);
}

void ModuleState::RecordTrace(Call& c) {
    TransferTrace(c, true);
}

}  // namespace sim
