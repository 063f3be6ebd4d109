#!/bin/bash
# t5150-trace from the outside: sigrok-cli reads the VCD it writes as the same samples on lanes
# d0.. (a 256-entry ramp of 1 and 2 bytes, and 32000 entries), the VCD converts back to the
# identical .bin, and bad input or usage gives its exit status, one line naming the file and
# line, and no output file.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v sigrok-cli >/dev/null || { echo "FAIL: sigrok-cli is not installed (scripts/deps installs it)"; exit 1; }

# sigrok's CSV of a VCD as one value per sample, lane d0 the lowest bit, in hexadecimal.
sigrok_values() {
    sigrok-cli -I vcd -i "$1" -O csv 2>&1 | python3 -c '
import sys
for line in sys.stdin:
    line = line.strip()
    if not line or line.startswith(";") or line.startswith("META") or line.startswith("logic"):
        continue
    bits = line.split(",")
    print("%X" % sum(int(b) << i for i, b in enumerate(bits)))'
}

# The entries of a .bin file as big-endian values, in hexadecimal.
bin_values() {
    python3 -c '
import sys
data, width = open(sys.argv[1], "rb").read(), int(sys.argv[2])
for i in range(0, len(data), width):
    print("%X" % int.from_bytes(data[i:i + width], "big"))' "$1" "$2"
}

round_trip() {  # name width bytes-generator
    local name=$1 width=$2
    python3 -c "import sys; sys.stdout.buffer.write(bytes($3))" > "$name.bin"
    "$tool" convert "$name.bin" "$name.vcd" --width "$width" || { fail "$name: convert to VCD"; return; }
    local lanes
    lanes=$(sigrok-cli -I vcd -i "$name.vcd" -O csv 2>&1 | grep '^; Channels')
    local want_lanes
    want_lanes="; Channels ($((8 * width))/$((8 * width))): $(seq -s ', ' -f 'd%g' 0 $((8 * width - 1)))"
    [ "$lanes" = "$want_lanes" ] || fail "$name: sigrok lanes: $lanes"
    if ! diff <(bin_values "$name.bin" "$width") <(sigrok_values "$name.vcd") >/dev/null; then
        fail "$name: sigrok reads other samples ($(sigrok_values "$name.vcd" | wc -l) of $(bin_values "$name.bin" "$width" | wc -l))"
    fi
    "$tool" convert "$name.vcd" "$name.back.bin" || { fail "$name: convert back"; return; }
    cmp -s "$name.bin" "$name.back.bin" || fail "$name: the VCD converts back to other bytes"
}

round_trip ramp 1 'range(256)'
round_trip ramp16 2 'b"".join(i.to_bytes(2, "big") for i in range(256))'
round_trip long 1 '((i * 7919) >> 3) & 0xFF for i in range(32000)'

# CSV and ASCII-Hex keep the bytes too, and .hex is the panel's own layout.
"$tool" convert ramp16.bin ramp16.csv --width 2 && "$tool" convert ramp16.csv ramp16.hex --width 2 &&
    "$tool" convert ramp16.hex ramp16.again.bin || fail "csv/hex conversions"
cmp -s ramp16.bin ramp16.again.bin || fail "bin -> csv -> hex -> bin changed the bytes"
[ "$(head -c 12 ramp16.hex | od -An -c | tr -s ' ')" = " 0 0 0 0 \r \n 0 0 0 1 \r \n" ] ||
    fail "hex layout: $(head -c 12 ramp16.hex | od -An -c)"
[ "$(sed -n 2p ramp16.csv)" = "0,0000" ] || fail "csv row: $(sed -n 2p ramp16.csv)"

# The period goes into the timescale; info describes a file.
"$tool" convert ramp.bin slow.vcd --period 100ms && grep -q '^\$timescale 100 ms \$end$' slow.vcd ||
    fail "--period 100ms"
info=$("$tool" info ramp16.vcd)
grep -q '^width: *2 bytes (16 data lines)$' <<<"$info" && grep -q '^entries: *256$' <<<"$info" &&
    grep -q '^first: *0000 0001 0002 0003' <<<"$info" || fail "info: $info"

# expect STATUS "stderr pattern" command...: the status, one line on stderr, no new file out.*
expect() {
    local want=$1 pattern=$2
    shift 2
    rm -f out.*
    local err
    err=$("$tool" "$@" 2>&1 >/dev/null)
    local status=$?
    [ "$status" = "$want" ] || fail "$*: status $status, not $want"
    grep -q -- "$pattern" <<<"$(head -1 <<<"$err")" || fail "$*: said: $err"
    ! ls out.* >/dev/null 2>&1 || fail "$*: left an output file"
}
printf '$var wire 1 ! d0 $end\n$enddefinitions $end\n#0\n1!\n#x\n' > bad.vcd
printf 'index,value\n0,00\n0,01\n' > bad.csv
: > empty.bin
expect 2 '^t5150-trace: bad.vcd:5: bad timestamp "#x"$' convert bad.vcd out.bin
expect 2 '^t5150-trace: bad.csv:3: index 0 where 1 was expected$' convert bad.csv out.bin
expect 2 '^t5150-trace: empty.bin: empty file' convert empty.bin out.vcd
expect 2 '^t5150-trace: missing.bin: cannot open the file$' convert missing.bin out.vcd
expect 2 '^t5150-trace: long.vcd: 64000 bytes of trace; a trace holds at most 32000$' convert long.vcd out.bin --width 2
python3 -c "import sys; sys.stdout.buffer.write(bytes(32001))" > big.bin
expect 2 '^t5150-trace: big.bin: 32001 bytes of trace' convert big.bin out.vcd
expect 2 'the file has 16 data lines; a width of 1 byte holds 8' convert ramp16.vcd out.bin --width 1
expect 1 'unknown extension' convert ramp.bin out.txt
expect 1 '--width 3: the width is 1, 2, 4, 8 or 12' convert ramp.bin out.vcd --width 3
expect 1 '--period 5us' convert ramp.bin out.vcd --period 5us
expect 1 'unknown command' transmogrify ramp.bin
expect 1 'convert takes IN and OUT' convert ramp.bin
# An existing output is kept without --force and replaced with it.
echo keep > out.keep.csv
"$tool" convert ramp.bin out.keep.csv 2>/dev/null; [ $? = 1 ] || fail "existing output: status"
[ "$(cat out.keep.csv)" = keep ] || fail "existing output replaced without --force"
"$tool" convert ramp.bin out.keep.csv --force && [ "$(head -1 out.keep.csv)" = index,value ] ||
    fail "--force did not replace the output"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))
