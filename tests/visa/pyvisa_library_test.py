#!/usr/bin/env python3
"""PyVISA with its own ctypes backend loads libsfpvisa.so and works every kind of resource.

Usage: pyvisa_library_test.py <libsfpvisa.so> <t5150-sim>
Starts t5150-sim (raw socket and VXI-11, with its portmapper on a free port), writes a bus
configuration with in-process VXI, GPIB-VXI and GPIB resources and one behind VXI-11, and drives
each resource through PyVISA's high-level API with its defaults.
"""
import os
import signal
import subprocess
import sys
import tempfile

import pyvisa
from pyvisa import constants
from pyvisa.resources import MessageBasedResource


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


def expect_error(code, call, *args):
    try:
        call(*args)
    except pyvisa.errors.VisaIOError as error:
        check(error.error_code == code, f"{call.__name__}: {error.error_code:#x}, expected {code:#x}")
        return
    check(False, f"{call.__name__} did not fail")


def exercise(rm, name, pyclass=None):
    kwargs = {"resource_pyclass": pyclass} if pyclass else {}
    inst = rm.open_resource(name, read_termination="\n", write_termination="\n", **kwargs)
    check(inst.timeout == 2000, f"{name}: default time-out {inst.timeout}")
    idn = inst.query("*IDN?")
    check(idn.startswith("TALMERE-QUINTON,T5150,"), f"{name}: identification {idn!r}")

    data = bytes((i * 37 + 10) % 256 for i in range(32000))  # line feeds and NULs included
    inst.write('TRAC:DEF "PYTRACE",32000,0')
    inst.write_binary_values('TRAC:DATA "PYTRACE",', list(data), datatype="B")
    back = inst.query_binary_values('TRAC:DATA? "PYTRACE"', datatype="B", container=bytes)
    check(back == data, f"{name}: trace bytes differ")
    inst.write('TRAC:DEL "PYTRACE"')

    inst.write("DIG:DATA12:BYTE 1")  # a bad port: the module queues an error
    check(inst.read_stb() & 0x04, f"{name}: error-available bit of the status byte")
    check(inst.query("SYST:ERR?").startswith("-114,"), f"{name}: error queue")
    check(inst.read_stb() & 0x04 == 0, f"{name}: status byte after the error was read")

    inst.write("*IDN?")
    inst.clear()  # the unread reply goes with the device clear
    check(inst.query("DIG:DATA0:BYTE:MON?").isdigit(), f"{name}: query after a clear")

    inst.write("SIM:FAUL NOREP")
    expect_error(constants.StatusCode.error_timeout, inst.query, "*IDN?")
    check(inst.query("*OPC?") == "1", f"{name}: usable after a time-out")

    inst.assert_trigger()
    check(inst.query("*OPC?") == "1", f"{name}: usable after a trigger")
    inst.close()


def main():
    library, simulator = sys.argv[1], sys.argv[2]
    log = tempfile.NamedTemporaryFile("r", suffix=".log")
    server = subprocess.Popen([simulator, "--port", "0", "--vxi11", "--portmapper-port", "0",
                               "--log", log.name], stdout=subprocess.PIPE, text=True)
    try:
        raw_port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
        vxi_line = server.stdout.readline().strip()
        check(vxi_line.startswith("t5150-sim VXI-11 on "), "banner: " + vxi_line)
        os.environ["SFP_PORTMAPPER_PORT"] = vxi_line.rsplit(":", 1)[1]

        with tempfile.NamedTemporaryFile("w", suffix=".bus", delete=False) as bus:
            bus.write("VXI0::40::INSTR manf=0xF5C model=0x515 slot=5 backend=sim\n"
                      "GPIB-VXI0::24::INSTR manf=0xF5C model=0x516 slot=3 backend=sim:PAIR\n"
                      "GPIB0::9::INSTR backend=sim:PAIR\n"
                      f"TCPIP0::127.0.0.1::{raw_port}::SOCKET backend=tcp:127.0.0.1:{raw_port}\n"
                      "GPIB-VXI1::24::INSTR manf=0xF5C model=0x515 "
                      "backend=vxi11:127.0.0.1:gpib0,9,24\n")
        os.environ["SFP_BUS_CONFIG"] = bus.name
        try:
            rm = pyvisa.ResourceManager(library)
            found = rm.list_resources("?*")
            check(set(found) == {"VXI0::40::INSTR", "GPIB-VXI0::24::INSTR", "GPIB0::9::INSTR",
                                 f"TCPIP0::127.0.0.1::{raw_port}::SOCKET",
                                 "GPIB-VXI1::24::INSTR"}, f"resources: {found}")
            info = rm.resource_info("vxi::40")
            check(info.interface_type == constants.InterfaceType.vxi and
                  info.resource_class == "INSTR", f"resource info: {info}")

            exercise(rm, "VXI0::40::INSTR", MessageBasedResource)
            exercise(rm, "GPIB-VXI0::24::INSTR", MessageBasedResource)
            exercise(rm, "GPIB0::9::INSTR")
            exercise(rm, f"TCPIP::127.0.0.1::{raw_port}::SOCKET")
            exercise(rm, "TCPIP::127.0.0.1::gpib0,9::INSTR")
            exercise(rm, "GPIB-VXI1::24::INSTR", MessageBasedResource)

            # Attributes PyVISA reads, on a VXI module.
            inst = rm.open_resource("VXI0::40::INSTR", resource_pyclass=MessageBasedResource)
            check(inst.resource_name == "VXI0::40::INSTR", "resource name")
            check(inst.interface_type == constants.InterfaceType.vxi, "interface type")
            check(inst.get_visa_attribute(constants.ResourceAttribute.slot) == 5, "slot")
            check(inst.get_visa_attribute(constants.ResourceAttribute.manufacturer_id) == 0xF5C,
                  "manufacturer")
            inst.timeout = 500
            check(inst.timeout == 500, "time-out set")

            # Locks between two sessions of this process.
            other = rm.open_resource("VXI0::40::INSTR", resource_pyclass=MessageBasedResource,
                                     read_termination="\n", write_termination="\n")
            inst.lock_excl(timeout=100)
            expect_error(constants.StatusCode.error_resource_locked, other.write, "*CLS")
            expect_error(constants.StatusCode.error_resource_locked, other.lock_excl, 100)
            inst.unlock()
            key = inst.lock(timeout=100)
            other.lock(timeout=100, requested_key=key)
            check(other.query("*OPC?") == "1", "query under a shared lock")
            other.unlock()
            expect_error(constants.StatusCode.error_resource_locked, other.write, "*CLS")
            inst.unlock()
            other.write("*CLS")
            other.close()
            inst.close()
            rm.close()
        finally:
            os.unlink(bus.name)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=10)
    # The socket and the two VXI-11 resources each triggered the served module once.
    triggers = [line for line in log.read().splitlines() if line.endswith(" *TRG")]
    check(len(triggers) == 3, f"triggers the server received: {triggers}")
    print("PyVISA drove libsfpvisa.so on every resource kind")


if __name__ == "__main__":
    main()
