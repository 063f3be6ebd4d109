// The scenario language's reader: any text is either refused with a reason or read into lines
// whose words, written back quoted, split into the same words again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/scenario/scenario_script.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    CScenarioScript script;
    if (!script.Parse(text)) {
        SFP_FUZZ_CHECK(!script.Error().empty());
        return 0;
    }
    int previous = 0;
    for (const SScenarioLine& line : script.Lines()) {
        SFP_FUZZ_CHECK(line.number > previous);
        previous = line.number;
        SFP_FUZZ_CHECK(!line.words.empty());
        std::string again;
        for (const SScenarioWord& word : line.words) {
            again += Quoted(word.text) + " ";
        }
        const auto words = CScenarioScript::SplitWords(again);
        SFP_FUZZ_CHECK(words.has_value());
        SFP_FUZZ_CHECK(words->size() == line.words.size());
        for (std::size_t i = 0; i < words->size(); ++i) {
            SFP_FUZZ_CHECK((*words)[i].text == line.words[i].text);
        }
    }
    return 0;
}
