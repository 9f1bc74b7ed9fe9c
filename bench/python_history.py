#!/usr/bin/python3
"""History of 1,000,000 values into a pandas DataFrame through the Python
package, next to the same read in C (bench/python_history_c.c), in one run
against one velquor34d.

    /usr/bin/python3 bench/python_history.py [--build build/plain] [--runs 3]

Writes 1,000,000 one-second values of P101_FLOW IP_VALUE into a fresh
velquor34d --demo, then times each read; prints seconds and values per second
of both and their ratio (best of the runs)."""
import argparse
import ctypes
import glob
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))

N = 1_000_000
DOUBLE_ST_XTS = np.dtype([("v", "<f8"), ("s", "<i2", (2,)), ("ts", "<i4"), ("cycle", "<i4"), ("pad", "<i4")])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=None, help="build directory (library, velquor34d)")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = args.build or next(p for p in sorted(glob.glob(os.path.join(ROOT, "build", "*")))
                               if os.path.exists(os.path.join(p, "libvelquor34_api.so.1"))
                               and "asan" not in p and "tsan" not in p)
    os.environ.setdefault("VELQUOR34_LIB", os.path.join(build, "libvelquor34_api.so.1"))
    server = os.environ.get("VQ34D") or os.path.join(build, "server", "velquor34d")
    import velquor34
    from velquor34 import _lib, to_xts

    workdir = tempfile.mkdtemp(prefix="vq34-pybench-")
    cprog = os.path.join(workdir, "python_history_c")
    subprocess.run(["cc", "-O2", "-o", cprog, os.path.join(ROOT, "bench", "python_history_c.c"),
                    "-I", os.path.join(ROOT, "include"), "-L", os.path.dirname(os.environ["VELQUOR34_LIB"]),
                    "-l:libvelquor34_api.so.1", "-Wl,-rpath," + os.path.dirname(os.environ["VELQUOR34_LIB"])],
                   check=True)

    proc = subprocess.Popen([server, "--demo", "--port", "0", "--loopback"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        port = next(int(l.split()[1]) for l in proc.stdout if l.startswith("PORT "))
        line = f"127.0.0.1 0 /PORT={port}"
        start = pd.Timestamp("2019-01-01", tz="UTC")
        with velquor34.Client(config_lines=[line]) as client:
            recid, ftag = client.resolve("P101_FLOW"), client.field_tag("IP_VALUE")
            first = to_xts(start)
            tenths = first.ts + np.arange(N, dtype=np.int64) * 10
            lib = _lib.library()
            for lo in range(0, N, 40_000):
                buf = np.zeros(min(40_000, N - lo), DOUBLE_ST_XTS)
                buf["v"] = np.sin(np.arange(lo, lo + len(buf)) / 500.0) * 100
                t = tenths[lo: lo + len(buf)]
                buf["ts"], buf["cycle"] = t % 1_262_304_000, first.cycle + t // 1_262_304_000
                ptrs = (ctypes.c_void_p * 1)(buf.ctypes.data)
                out, eb = ctypes.c_int32(0), _lib.ERRBLOCK()
                w = [ctypes.c_int32(0), ctypes.c_int32(0), ctypes.c_int16(0), ctypes.c_int16(0)]
                lib.WHISDATA(recid, 0, 1, (ctypes.c_int32 * 1)(ftag), (ctypes.c_int16 * 1)(-16), len(buf),
                             ctypes.byref(out), ptrs, *[ctypes.byref(x) for x in w], ctypes.byref(eb))
                assert eb.code == 0, eb.code
            end = start + pd.Timedelta(seconds=N - 1)
            last = to_xts(end)

            py_times, c_times = [], []
            for _ in range(args.runs):
                t0 = time.perf_counter()
                df = client.history("P101_FLOW", ["IP_VALUE"], start, end)
                py_times.append(time.perf_counter() - t0)
                assert len(df) == N, len(df)
                res = subprocess.run([cprog, line, "P101_FLOW", "IP_VALUE", str(first.ts), str(first.cycle),
                                      str(last.ts), str(last.cycle)], capture_output=True, text=True, check=True)
                count, seconds = res.stdout.split()
                assert int(count) == N, count
                c_times.append(float(seconds))
    finally:
        proc.terminate()
        proc.wait()
    py, c = min(py_times), min(c_times)
    print(f"python DataFrame: {N} values in {py:.3f} s ({N / py:,.0f} values/s)")
    print(f"C RHIS34DATA:     {N} values in {c:.3f} s ({N / c:,.0f} values/s)")
    print(f"ratio python / C: {py / c:.2f} (target at most 1.5)")


if __name__ == "__main__":
    main()
