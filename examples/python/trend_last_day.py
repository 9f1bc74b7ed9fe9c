#!/usr/bin/python3
"""Writes a PNG trend of the demonstration plant's last day: tank 101's level
with its bad-status stretches shaded.

    velquor34d --demo --port 5000 &
    PYTHONPATH=python /usr/bin/python3 examples/python/trend_last_day.py "127.0.0.1 0 /PORT=5000" [out.png]
"""
import sys

import matplotlib
matplotlib.use("Agg")
import pandas as pd

import velquor34


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    output = sys.argv[2] if len(sys.argv) > 2 else "trend_last_day.png"
    end = pd.Timestamp.now(tz="UTC")
    with velquor34.Client(config_lines=[sys.argv[1]]) as client:
        df = client.history("TK101_LEVEL", ["IP_VALUE"], end - pd.Timedelta(days=1), end)
    velquor34.plot_trend(df, title="TK101_LEVEL IP_VALUE, last day", output=output)
    bad = int(((df["status"] & velquor34.STATUS_BAD) != 0).sum())
    print(f"{output}: {len(df)} values, {bad} bad")
    return 0


if __name__ == "__main__":
    sys.exit(main())
