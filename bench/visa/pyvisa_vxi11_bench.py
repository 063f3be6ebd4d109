#!/usr/bin/env python3
"""Median query round trip and median 32000-byte trace sent and fetched, in microseconds, with
PyVISA's pure-Python backend over VXI-11 (found through the portmapper on port 111).

Usage: pyvisa_vxi11_bench.py <query count> <block count>
Prints: <query median us> <block median us>
"""
import statistics
import sys
import time

import pyvisa


def median_us(action, count):
    times = []
    for _ in range(count):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e6


def main():
    queries, blocks = int(sys.argv[1]), int(sys.argv[2])
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource("TCPIP::127.0.0.1::inst0::INSTR", read_termination="\n",
                            write_termination="\n", timeout=5000)
    for _ in range(20):
        inst.query("DIG:DATA0:BYTE:MON?")
    query = median_us(lambda: inst.query("DIG:DATA0:BYTE:MON?"), queries)

    data = bytes((i * 37 + 10) % 256 for i in range(32000))
    inst.write('TRAC:DEF "PYBENCH",32000,0')

    def block():
        inst.write_binary_values('TRAC:DATA "PYBENCH",', data, datatype="B")
        inst.query_binary_values('TRAC:DATA? "PYBENCH"', datatype="B", container=bytes)

    block_us = median_us(block, blocks)
    inst.write('TRAC:DEL "PYBENCH"')
    inst.close()
    rm.close()
    print(f"{query:.3f} {block_us:.3f}")


if __name__ == "__main__":
    main()
