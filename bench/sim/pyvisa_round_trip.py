#!/usr/bin/env python3
"""Prints the median round trip in microseconds of a query sent with PyVISA (pure-Python backend).

Usage: pyvisa_round_trip.py <port> <count> [query]
"""
import statistics
import sys
import time

import pyvisa


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    query = sys.argv[3] if len(sys.argv) > 3 else "DIG:DATA0:BYTE:MON?"
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                            read_termination="\n", write_termination="\n", timeout=3000)
    for _ in range(20):
        inst.query(query)
    times = []
    for _ in range(count):
        start = time.perf_counter()
        inst.query(query)
        times.append(time.perf_counter() - start)
    inst.close()
    rm.close()
    print(f"{statistics.median(times) * 1e6:.3f}")


if __name__ == "__main__":
    main()
