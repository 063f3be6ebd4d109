// Typed handshake delays: any text either gives no number or a number, and a number shown with
// an engineering prefix reads back as itself to the shown precision.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "panels/main/unit_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    if (input.ConsumeBool()) {
        const double x = input.ConsumeFloatingPoint<double>();
        const bool showUnit = input.ConsumeBool();
        const std::string engineering = CUnitField::EngineeringText(x, "S", showUnit);
        const std::string plain = CUnitField::PlainText(x, "S", showUnit);
        double back = 0.0;
        if (std::isfinite(x) && std::fabs(x) >= 1e-12) {
            SFP_FUZZ_CHECK(CUnitField::ParseText(engineering, back));
            // "%g" keeps six significant digits.
            SFP_FUZZ_CHECK(std::fabs(back - x) <= std::fabs(x) * 1e-5);
            SFP_FUZZ_CHECK(CUnitField::ParseText(plain, back));
            SFP_FUZZ_CHECK(std::fabs(back - x) <= std::fabs(x) * 1e-5);
        } else {
            CUnitField::ParseText(engineering, back);
            CUnitField::ParseText(plain, back);
        }
        return 0;
    }
    const std::string text = input.ConsumeRemainingBytesAsString();
    double result = 12345.0;
    if (!CUnitField::ParseText(text, result)) {
        SFP_FUZZ_CHECK(result == 12345.0);  // no number: the caller's value stays
    } else {
        SFP_FUZZ_CHECK(!std::isnan(result));
        // What was read can be shown again without trouble.
        (void)CUnitField::EngineeringText(result, "S", true);
    }
    return 0;
}
