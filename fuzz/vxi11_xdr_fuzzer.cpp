// What a VXI-11 peer sends, decoded as every message our client and t5150-sim's server accept:
// no input makes a decoder accept a string or block beyond the protocol description's bounds,
// and whatever it accepts encodes back to as many bytes as it read (but for strings, which end at
// their first NUL as C strings do).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "rpc/vxi11.h"

namespace {

template <typename T>
void Decode(const std::uint8_t* bytes, std::size_t size, bool_t (*proc)(XDR*, T*),
            std::size_t (*longest)(const T&), bool roundTrip = true) {
    XDR in;
    xdrmem_create(&in, const_cast<char*>(reinterpret_cast<const char*>(bytes)),
                  static_cast<u_int>(size), XDR_DECODE);
    T value{};
    if (proc(&in, &value)) {
        SFP_FUZZ_CHECK(longest(value) <= VXI11_MAX_DATA);
        if (roundTrip) {
            const u_int used = xdr_getpos(&in);
            std::vector<char> again(used + 8);
            XDR out;
            xdrmem_create(&out, again.data(), static_cast<u_int>(again.size()), XDR_ENCODE);
            SFP_FUZZ_CHECK(proc(&out, &value));
            SFP_FUZZ_CHECK(xdr_getpos(&out) == used);
            XDR_DESTROY(&out);
        }
    }
    xdr_free(reinterpret_cast<xdrproc_t>(proc), reinterpret_cast<char*>(&value));
    XDR_DESTROY(&in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = bytes[0] % 6;
    ++bytes;
    --size;
    switch (kind) {
        case 0:
            Decode<Create_LinkParms>(
                bytes, size, xdr_Create_LinkParms,
                [](const Create_LinkParms& p) {
                    const std::size_t n =
                        p.device != nullptr ? std::char_traits<char>::length(p.device) : 0;
                    SFP_FUZZ_CHECK(n <= VXI11_MAX_DEVICE_NAME);
                    return n;
                },
                false);
            break;
        case 1:
            Decode<Device_WriteParms>(
                bytes, size, xdr_Device_WriteParms,
                [](const Device_WriteParms& p) { return std::size_t{p.data.data_len}; });
            break;
        case 2:
            Decode<Device_ReadResp>(bytes, size, xdr_Device_ReadResp, [](const Device_ReadResp& r) {
                return std::size_t{r.data.data_len};
            });
            break;
        case 3:
            Decode<Device_ReadParms>(bytes, size, xdr_Device_ReadParms,
                                     [](const Device_ReadParms&) { return std::size_t{0}; });
            break;
        case 4:
            Decode<Device_EnableSrqParms>(
                bytes, size, xdr_Device_EnableSrqParms, [](const Device_EnableSrqParms& p) {
                    SFP_FUZZ_CHECK(p.handle.handle_len <= VXI11_MAX_SRQ_HANDLE);
                    return std::size_t{p.handle.handle_len};
                });
            break;
        default:
            Decode<Device_DocmdResp>(
                bytes, size, xdr_Device_DocmdResp,
                [](const Device_DocmdResp& r) { return std::size_t{r.data_out.data_out_len}; });
            break;
    }
    return 0;
}
