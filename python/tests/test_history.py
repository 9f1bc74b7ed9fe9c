import ctypes
import datetime as dt
import subprocess
import sys
import os

import numpy as np
import pandas as pd
import pytest

from velquor34 import STATUS_BAD, _lib, to_xts
from velquor34.plot import bad_stretches

# Data type -16: a double, two 16-bit words (the first is the status), an XTS.
DOUBLE_ST_XTS = np.dtype([("v", "<f8"), ("s", "<i2", (2,)), ("ts", "<i4"), ("cycle", "<i4"), ("pad", "<i4")])


def whisdata(client, record, field, times, values, statuses, chunk=40_000):
    """Writes history through the C export directly, as a C program would."""
    lib = _lib.library()
    recid, ftag = client.resolve(record), client.field_tag(field)
    ftags, types = (ctypes.c_int32 * 1)(ftag), (ctypes.c_int16 * 1)(-16)
    for first in range(0, len(times), chunk):
        part = slice(first, first + chunk)
        buf = np.zeros(len(times[part]), DOUBLE_ST_XTS)
        buf["v"], buf["s"][:, 0] = values[part], statuses[part]
        for i, t in enumerate(times[part]):
            x = to_xts(t.to_pydatetime())
            buf["ts"][i], buf["cycle"][i] = x.ts, x.cycle
        ptrs = (ctypes.c_void_p * 1)(buf.ctypes.data)
        inout, w9, w10 = ctypes.c_int32(0), ctypes.c_int32(0), ctypes.c_int32(0)
        w11, w12, eb = ctypes.c_int16(0), ctypes.c_int16(0), _lib.ERRBLOCK()
        lib.WHISDATA(recid, 0, 1, ftags, types, len(buf), ctypes.byref(inout), ptrs, ctypes.byref(w9),
                     ctypes.byref(w10), ctypes.byref(w11), ctypes.byref(w12), ctypes.byref(eb))
        assert eb.code == 0 and inout.value == len(buf)


def series(start, n, seconds, seed):
    rng = np.random.default_rng(seed)
    times = pd.date_range(start, periods=n, freq=pd.Timedelta(seconds=seconds), tz="UTC")
    values = np.round(rng.normal(50, 10, n), 3)
    statuses = np.where(rng.random(n) < 0.05, -0x8000, 0).astype(np.int16)
    return times, values, statuses


@pytest.fixture(scope="module")
def written(server):
    """1,000 values of TK102_LEVEL IP_VALUE, one every 10.5 s, with some bad ones."""
    import velquor34
    times, values, statuses = series("2020-03-01 00:00:00", 1000, 10.5, 1)
    with velquor34.Client(config_lines=[server]) as c:
        whisdata(c, "TK102_LEVEL", "IP_VALUE", times, values, statuses)
    return times, values, statuses


def test_history_frame_equals_written_values(client, written):
    times, values, statuses = written
    df = client.history("TK102_LEVEL", ["IP_VALUE"], times[0], times[-1])
    assert list(df.columns) == ["IP_VALUE", "status"]
    assert df.index.tz is not None and str(df.index.tz) == "UTC"
    pd.testing.assert_index_equal(df.index, pd.DatetimeIndex(times, name="time"))
    np.testing.assert_array_equal(df["IP_VALUE"].to_numpy(), values)
    np.testing.assert_array_equal(df["status"].to_numpy(), statuses.view(np.uint16))
    good = client.history("TK102_LEVEL", "IP_VALUE", times[0], times[-1], good_only=True)
    assert len(good) == int((statuses == 0).sum()) and (good["status"] == 0).all()


def test_several_fields_come_with_their_own_statuses(client, written):
    # The same field named twice (by name and by tag) reads as two fields.
    times, values, statuses = written
    tag = client.field_tag("IP_VALUE")
    df = client.history("TK102_LEVEL", ["IP_VALUE", tag], times[0], times[-1])
    assert list(df.columns) == ["IP_VALUE", tag, "status"]
    np.testing.assert_array_equal(df["IP_VALUE"].to_numpy(), values)
    np.testing.assert_array_equal(df[tag].to_numpy(), values)
    np.testing.assert_array_equal(df["status"].to_numpy(), statuses.view(np.uint16))


def test_paging_delivers_every_value_once(client, server):
    times, values, statuses = series("2021-06-01 00:00:00", 120_000, 1, 2)
    whisdata(client, "TK101_TEMP", "IP_VALUE", times, values, statuses)
    for room in (100_000, 7_001):
        df = client.history("TK101_TEMP", ["IP_VALUE"], times[0], times[-1], room=room)
        assert len(df) == len(times)
        assert df.index.is_monotonic_increasing and df.index.is_unique
        np.testing.assert_array_equal(df["IP_VALUE"].to_numpy(), values)
    many = client.history_many(["TK101_TEMP IP_VALUE", ("TK102_LEVEL", "IP_VALUE")], times[0], times[-1],
                               room=30_000)
    np.testing.assert_array_equal(many["TK101_TEMP IP_VALUE"]["value"].to_numpy(), values)
    assert len(many[("TK102_LEVEL", "IP_VALUE")]) == 0


def test_history_many_matches_single_reads(client):
    end = pd.Timestamp.now(tz="UTC")
    start = end - pd.Timedelta(days=2)
    points = ["TK101_LEVEL IP_VALUE", "P101_FLOW IP_VALUE"]
    many = client.history_many(points, start, end)
    for point in points:
        record, field = point.split()
        single = client.history(record, [field], start, end)
        assert len(single) > 2000
        np.testing.assert_array_equal(many[point]["value"].to_numpy(), single[field].to_numpy())
        pd.testing.assert_index_equal(many[point].index, single.index)


def test_interpolate_stepped_and_linear(client, written):
    times, values, statuses = written
    step = pd.Timedelta(seconds=21)  # every second written value
    stepped = client.interpolate("TK102_LEVEL", ["IP_VALUE"], times[0], times[100], step=step, method="stepped")
    np.testing.assert_array_equal(stepped["IP_VALUE"].to_numpy(), values[0:101:2])
    np.testing.assert_array_equal(stepped["status"].to_numpy(), statuses[0:101:2].view(np.uint16))
    # Linear: 5.2 s after a good value, between it and the next good one (10.5 s on).
    k = next(i for i in range(len(statuses) - 1) if statuses[i] == 0 and statuses[i + 1] == 0)
    at = times[k] + pd.Timedelta(seconds=5.2)
    mid = client.interpolate("TK102_LEVEL", "IP_VALUE", at, at + pd.Timedelta(seconds=1), step=100)
    assert len(mid) == 1 and mid["status"].iloc[0] == 0
    assert mid["IP_VALUE"].iloc[0] == pytest.approx(values[k] + (values[k + 1] - values[k]) * 52 / 105)


def test_aggregate_over_intervals(client, written):
    times, values, statuses = written
    end = times[0] + pd.Timedelta(seconds=1050)  # 100 values per interval of 210 s: 20 each
    agg = client.aggregate("TK102_LEVEL", "IP_VALUE", times[0], end, interval=210,
                           items=("min", "max", "good", "bad", "first"))
    assert len(agg) == 5 and agg.index[1] - agg.index[0] == pd.Timedelta(seconds=210)
    for k in range(5):
        sl = slice(20 * k, 20 * k + 20)
        good = values[sl][statuses[sl] == 0]
        assert agg["min"].iloc[k] == good.min() and agg["max"].iloc[k] == good.max()
        assert agg["good"].iloc[k] == len(good) and agg["bad"].iloc[k] == 20 - len(good)
        assert agg["first"].iloc[k] == good[0]


def test_demo_plant_trend_plot_shades_bad_stretches(client, tmp_path):
    import matplotlib
    matplotlib.use("Agg")
    from velquor34 import plot_trend
    end = pd.Timestamp.now(tz="UTC")
    df = client.history("TK101_LEVEL", ["IP_VALUE"], end - pd.Timedelta(days=6), end)
    stretches = bad_stretches(df)
    assert stretches, "the demo plant has a bad stretch every fifth day"
    for first, last in stretches:
        assert (df.loc[first:last, "status"] & STATUS_BAD).all()
    out = tmp_path / "trend.png"
    ax = plot_trend(df, title="TK101_LEVEL", output=out)
    assert len(ax.patches) == len(stretches)
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_command_line_plot_writes_png(server, tmp_path):
    out = tmp_path / "cli.png"
    env = dict(os.environ, PYTHONPATH=os.path.join(os.path.dirname(os.path.dirname(__file__))))
    end = pd.Timestamp.now(tz="UTC").strftime("%Y-%m-%d %H:%M:%S")
    proc = subprocess.run([sys.executable, "-m", "velquor34", "plot", "TK101_LEVEL", "IP_VALUE", "--to", end,
                           "-o", str(out), "--server", server], env=env, capture_output=True, text=True, timeout=120)
    assert proc.returncode == 0, proc.stderr
    assert out.read_bytes()[:4] == b"\x89PNG"
    assert 1430 <= int(proc.stdout.split(": ")[1].split()[0]) <= 1441  # a day of one-minute values
