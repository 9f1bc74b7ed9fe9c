"""python3 -m velquor34 plot RECORD FIELD --from TIME --to TIME -o trend.png"""
import argparse
import sys

import pandas as pd

from .client import Client, Velquor34Error
from .plot import plot_trend


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m velquor34")
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("plot", help="draw a history trend into a PNG file")
    p.add_argument("record")
    p.add_argument("fields", nargs="+")
    p.add_argument("--from", dest="start", help="start time (UTC; default: a day before --to)")
    p.add_argument("--to", dest="end", help="end time (UTC; default: now)")
    p.add_argument("-o", "--output", default="trend.png")
    p.add_argument("--server", action="append", help="a configuration line, e.g. \"127.0.0.1 0 /PORT=5000\"")
    p.add_argument("--config", help="a configuration file")
    args = parser.parse_args(argv)

    end = pd.Timestamp(args.end, tz="UTC") if args.end else pd.Timestamp.now(tz="UTC")
    start = pd.Timestamp(args.start, tz="UTC") if args.start else end - pd.Timedelta(days=1)
    try:
        with Client(config_lines=args.server, config_file=args.config) as client:
            df = client.history(args.record, args.fields, start, end)
    except Velquor34Error as exc:
        print(f"velquor34: {exc}", file=sys.stderr)
        return 1
    plot_trend(df, title=f"{args.record} {' '.join(args.fields)}", output=args.output)
    print(f"{args.output}: {len(df)} rows from {start} to {end}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
