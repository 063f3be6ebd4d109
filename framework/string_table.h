#pragma once

#include <map>
#include <string>
#include <utility>

#include "framework/types.h"

// Texts by number, as the resources define them.
class CStringTable {
public:
    void Add(UINT id, std::string text) { m_strings[id] = std::move(text); }
    bool Has(UINT id) const { return m_strings.count(id) != 0; }
    // The text, or an empty string for an id that is not in the table.
    std::string Load(UINT id) const {
        auto it = m_strings.find(id);
        return it == m_strings.end() ? std::string() : it->second;
    }
    size_t Size() const { return m_strings.size(); }

private:
    std::map<UINT, std::string> m_strings;
};
