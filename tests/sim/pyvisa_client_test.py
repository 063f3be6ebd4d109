#!/usr/bin/env python3
"""Drives t5150-sim with PyVISA and its pure-Python backend over a raw loopback socket.

Usage: pyvisa_client_test.py <path of t5150-sim>
Starts the server on a free port, checks identification, data, a trace block round trip and the
error queue, then stops the server with SIGTERM and expects a clean exit.
"""
import signal
import subprocess
import sys

import pyvisa


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def main():
    server = subprocess.Popen([sys.argv[1], "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        banner = server.stdout.readline().strip()
        check(banner.startswith("t5150-sim listening on 127.0.0.1:"), "banner: " + banner)
        port = int(banner.rsplit(":", 1)[1])

        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                read_termination="\n", write_termination="\n", timeout=3000)

        idn = inst.query("*IDN?")
        check(idn.startswith("TALMERE-QUINTON,T5150,"), "identification: " + idn)
        check(len(idn.split(",")) == 4, "identification fields: " + idn)

        inst.write("DIG:DATA0:BYTE 165")
        check(inst.query("DIG:DATA0:BYTE:MON?") == "165", "byte read back")
        inst.write("DIG:DATA0:LW64 16909060,84281096")
        check(inst.query("DIG:DATA4:LWOR:MON?") == "84281096", "8-byte group read back")

        data = bytes((i * 37 + 10) % 256 for i in range(1000))  # line feeds and NULs included
        check(b"\n" in data and b"\0" in data, "test pattern")
        inst.write('TRAC:DEF "PYTRACE",1000,0')
        inst.write_binary_values('TRAC:DATA "PYTRACE",', list(data), datatype="B")
        check(inst.query("TRAC:CAT?") == '"PYTRACE"', "catalogue")
        check(inst.query('TRAC:DEF? "PYTRACE"') == "1000", "trace size")
        back = inst.query_binary_values('TRAC:DATA? "PYTRACE"', datatype="B", container=bytes)
        check(back == data, "trace bytes differ")

        inst.write("DIG:DATA12:BYTE 1")
        check(inst.query("*STB?") == "4", "error-available bit")
        err = inst.query("SYST:ERR?")
        check(err == '-114,"Header suffix out of range"', "error queue: " + err)
        check(inst.query("SYST:ERR?") == '0,"No error"', "error queue empty")
        inst.close()
        rm.close()
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            code = server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            fail("t5150-sim did not stop on SIGTERM")
    check(code == 0, f"t5150-sim exit status {code}")
    print("PASS")


if __name__ == "__main__":
    main()
