#!/usr/bin/env python3
"""A VXI-11 client no one here wrote (pyvisa-py, PyVISA's pure-Python backend) and ours, through
the same PyVISA calls, against t5150-sim --vxi11 found through the portmapper on port 111.

Usage: pyvisa_vxi11_test.py <t5150-sim> [<libsfpvisa.so>]
Without the library (a sanitizer build's cannot be loaded by the interpreter) only pyvisa-py runs.
Exits 77 (skipped) only when port 111 can neither be served by the simulator nor reached through a
running rpcbind.
"""
import signal
import subprocess
import sys

import pyvisa
from pyvisa import constants


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def exercise(backend, name):
    rm = pyvisa.ResourceManager(backend)
    inst = rm.open_resource(name, read_termination="\n", write_termination="\n", timeout=2000)
    label = f"{backend} {name}"
    idn = inst.query("*IDN?")
    check(idn.startswith("TALMERE-QUINTON,T5150,"), f"{label}: identification {idn!r}")

    data = bytes((i * 37 + 10) % 256 for i in range(32000))  # line feeds and NULs included
    inst.write('TRAC:DEF "VXTRACE",32000,0')
    inst.write_binary_values('TRAC:DATA "VXTRACE",', list(data), datatype="B")
    back = inst.query_binary_values('TRAC:DATA? "VXTRACE"', datatype="B", container=bytes)
    check(back == data, f"{label}: trace bytes differ")
    inst.write('TRAC:DEL "VXTRACE"')

    inst.write("DIG:DATA12:BYTE 1")  # a bad port: the module queues an error
    check(inst.read_stb() & 0x04, f"{label}: error-available bit")
    check(inst.query("SYST:ERR?").startswith("-114,"), f"{label}: error queue")
    check(inst.read_stb() & 0x04 == 0, f"{label}: status byte after the error was read")

    inst.write("*IDN?")
    inst.clear()  # the unread reply goes with the device clear
    check(inst.query("*OPC?") == "1", f"{label}: query after a clear")

    inst.write("SIM:FAUL NOREP")
    try:
        inst.query("*IDN?")
        check(False, f"{label}: swallowed reply not reported")
    except pyvisa.errors.VisaIOError as error:
        check(error.error_code == constants.StatusCode.error_timeout,
              f"{label}: {error.error_code:#x} instead of a time-out")
    check(inst.query("*OPC?") == "1", f"{label}: usable after a time-out")
    inst.close()
    rm.close()


def main():
    simulator = sys.argv[1]
    library = sys.argv[2] if len(sys.argv) > 2 else ""
    server = subprocess.Popen([simulator, "--port", "0", "--vxi11"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    try:
        server.stdout.readline()
        banner = server.stdout.readline().strip()
        check(banner.startswith("t5150-sim VXI-11 on "), "banner: " + banner)
        if banner.endswith("portmapper none"):
            print("SKIP: port 111 can neither be bound nor registered with a running rpcbind")
            sys.exit(77)
        for name in ("TCPIP::127.0.0.1::INSTR", "TCPIP0::127.0.0.1::gpib0,9,24::INSTR"):
            exercise("@py", name)
            if library:
                exercise(library, name)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=10)
    print("pyvisa-py and libsfpvisa.so agree with t5150-sim over VXI-11")


if __name__ == "__main__":
    main()
