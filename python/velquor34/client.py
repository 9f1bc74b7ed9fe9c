"""Current values and history of a velquor34 server, through the C library."""
import ctypes
import datetime as _dt
import math

import numpy as np

from . import _lib
from ._lib import ERRBLOCK, XTS, HisDataRequest

DT_RECID = -1
DT_INT32 = -4
DT_DOUBLE = -6
DT_DOUBLE_ST = -12
DT_XUST = -17
DEFAULT_TEXT_WIDTH = 256

ROOM_MAX = 100_000
VALUES_PER_ANSWER = 1_000_000

STATUS_BAD = 0x8000
STATUS_NONE = 0xC000

# XTS: tenths of a second within a four-year cycle; cycle 18 starts on
# 1 January 1972 UTC.
_CYCLE_TENTHS = 1_262_304_000
_CYCLE18_UNIX_TENTHS = 630_720_000
_AGGREGATE_CODES = {"min": 1, "max": 2, "mean": 3, "first": 4, "last": 5, "good": 6, "bad": 7}
# Data type -12: a double and two 16-bit status words, 16 bytes.
_DOUBLE_ST = np.dtype([("v", "<f8"), ("s", "<i2", (2,)), ("pad", "<i4")])
_METHODS = {"linear": 0, "stepped": 1}


class Velquor34Error(Exception):
    """A status of the library or of the server: `code`, `arg1`, `arg2`, and the
    library's own text for it (`message`, from ERRMESS; empty when it has none)."""

    def __init__(self, code, message="", arg1=0, arg2=0, call=""):
        self.code, self.message, self.arg1, self.arg2, self.call = code, message, arg1, arg2, call
        super().__init__(f"{call + ': ' if call else ''}{message or 'status'} ({code})")


class RecordRef(int):
    """A record identifier (as a value of a record-pointer field)."""

    def __repr__(self):
        return f"RecordRef({int(self)})"


def _check(eb, call):
    if eb.code != 0:
        copy = ERRBLOCK(eb.code, eb.arg1, eb.arg2)
        text = ctypes.create_string_buffer(80)
        length = ctypes.c_int16(0)
        _lib.library().ERRMESS(ctypes.byref(copy), text, ctypes.byref(length))
        message = text.raw[: max(0, length.value)].decode("latin-1").rstrip()
        raise Velquor34Error(eb.code, message, eb.arg1, eb.arg2, call)


# ---- times ----------------------------------------------------------------

def _to_unix_tenths(value):
    """Tenths of a second since 1970 of a datetime (naive means UTC), a pandas
    Timestamp, a text pandas can read, or Unix seconds."""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return int(round(value * 10))
    if isinstance(value, str):
        import pandas as pd
        value = pd.Timestamp(value)
    if hasattr(value, "value") and hasattr(value, "tz_localize"):  # pandas Timestamp
        ts = value if value.tzinfo is not None else value.tz_localize("UTC")
        return int(ts.value // 100_000_000)
    if isinstance(value, _dt.datetime):
        if value.tzinfo is None:
            value = value.replace(tzinfo=_dt.timezone.utc)
        delta = value - _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc)
        return (delta.days * 86400 + delta.seconds) * 10 + delta.microseconds // 100_000
    raise TypeError(f"not a time: {value!r}")


def to_xts(value):
    """XTS of a time (see _to_unix_tenths); None gives an invalid time."""
    if value is None:
        return XTS(-1, 0)
    rel = _to_unix_tenths(value) - _CYCLE18_UNIX_TENTHS + 18 * _CYCLE_TENTHS
    return XTS(rel % _CYCLE_TENTHS, rel // _CYCLE_TENTHS)


def xts_to_ns(times):
    """Nanoseconds since 1970 of an (n, 2) int32 array of XTS (ts, cycle), vectorised."""
    t = times.astype(np.int64, copy=False)
    return ((t[:, 1] - 18) * _CYCLE_TENTHS + t[:, 0] + _CYCLE18_UNIX_TENTHS) * 100_000_000


def _index(times):
    import pandas as pd
    return pd.DatetimeIndex(xts_to_ns(times).view("datetime64[ns]"), tz="UTC", name="time")


def _tenths(span):
    if isinstance(span, _dt.timedelta):
        return int(round(span.total_seconds() * 10))
    if hasattr(span, "total_seconds"):
        return int(round(span.total_seconds() * 10))
    return int(round(float(span) * 10))


# ---- value buffers ----------------------------------------------------------

def _code_of_value(value):
    if isinstance(value, RecordRef):
        return DT_RECID
    if isinstance(value, bool) or isinstance(value, (int, np.integer)):
        return DT_INT32
    if isinstance(value, (float, np.floating)):
        return DT_DOUBLE
    if isinstance(value, _dt.datetime):
        return DT_XUST
    if isinstance(value, str):
        return max(1, len(value.encode("latin-1")))
    raise TypeError(f"no data type for {type(value).__name__}")


def _code_of_type(kind):
    if kind is RecordRef:
        return DT_RECID
    if kind is int:
        return DT_INT32
    if kind is float:
        return DT_DOUBLE
    if kind is _dt.datetime:
        return DT_XUST
    if kind is str:
        return DEFAULT_TEXT_WIDTH
    if isinstance(kind, int) and not isinstance(kind, bool) and 1 <= kind <= 600:
        return kind  # a character field of that width
    raise TypeError(f"no data type for {kind!r}")


def _layout(codes):
    """Byte offsets of values of the given data types in one value buffer, and its size."""
    offsets, pos = [], 0
    for code in codes:
        if code > 0:
            size = (code + 1) // 2 * 2
        else:
            pos = (pos + 3) // 4 * 4
            size = {DT_RECID: 4, DT_INT32: 4, DT_DOUBLE: 8, DT_XUST: 8}[code]
        offsets.append(pos)
        pos += size
    return offsets, max(pos, 8)


def _pack(buf, offset, code, value):
    if code == DT_RECID or code == DT_INT32:
        ctypes.c_int32.from_buffer(buf, offset).value = int(value)
    elif code == DT_DOUBLE:
        ctypes.c_double.from_buffer(buf, offset).value = float(value)
    elif code == DT_XUST:
        if value.tzinfo is None:
            value = value.replace(tzinfo=_dt.timezone.utc)
        delta = value - _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc)
        ctypes.c_int32.from_buffer(buf, offset).value = delta.days * 86400 + delta.seconds
        ctypes.c_int32.from_buffer(buf, offset + 4).value = delta.microseconds
    else:
        raw = value.encode("latin-1").ljust(code)
        ctypes.memmove(ctypes.addressof(buf) + offset, raw, code)


def _unpack(buf, offset, code):
    if code == DT_RECID:
        return RecordRef(ctypes.c_int32.from_buffer(buf, offset).value)
    if code == DT_INT32:
        return ctypes.c_int32.from_buffer(buf, offset).value
    if code == DT_DOUBLE:
        return ctypes.c_double.from_buffer(buf, offset).value
    if code == DT_XUST:
        seconds = ctypes.c_int32.from_buffer(buf, offset).value
        micros = ctypes.c_int32.from_buffer(buf, offset + 4).value
        return _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc) + _dt.timedelta(seconds=seconds, microseconds=micros)
    return buf.raw[offset: offset + code].decode("latin-1").rstrip(" ")


def _int_array(ctype, items):
    return (ctype * len(items))(*items)


class Client:
    """A connection to velquor34 servers for the duration of a `with` block.

    config_lines: configuration lines ("host group-or-service /OPTION..."),
    config_file: a file of them (blank lines and '#' comments skipped); with
    neither, the library reads its own configuration file.
    """

    def __init__(self, config_lines=None, config_file=None):
        self._lib = _lib.library()
        lines = list(config_lines or [])
        if config_file is not None:
            with open(config_file, encoding="utf-8") as f:
                lines += [ln.strip() for ln in f if ln.strip() and not ln.strip().startswith("#")]
        read_config = 0 if (config_lines is not None or config_file is not None) else 1
        before = self._lib.DaGetReferenceCount()
        if not self._lib.DaInitialize(read_config):
            # A failed start may still have been counted: give back only that one.
            if self._lib.DaGetReferenceCount() > before:
                self._lib.DaRelease()
            raise Velquor34Error(0, "the library could not start", call="DaInitialize")
        self._open = True
        self.servers = []
        self._recids, self._ftags = {}, {}
        try:
            for line in lines:
                eb = ERRBLOCK()
                index = self._lib.DaAddServer(line.encode(), ctypes.byref(eb))
                _check(eb, "DaAddServer")
                if index == 0:
                    raise Velquor34Error(0, f"server not added: {line}", call="DaAddServer")
                self.servers.append(index)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self._open:
            self._open = False
            self._lib.DaRelease()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- names ----
    def resolve(self, name):
        """Record identifier of a record name (an int is taken as one already)."""
        if isinstance(name, (int, np.integer)):
            return int(name)
        if name not in self._recids:
            raw = name.encode("latin-1")
            recid, eb = ctypes.c_int32(0), ERRBLOCK()
            self._lib.DECODNAM(raw, len(raw), ctypes.byref(recid), ctypes.byref(eb))
            _check(eb, f"DECODNAM {name}")
            if recid.value <= 0:
                raise Velquor34Error(-4, f"no server knows record {name}", call="DECODNAM")
            self._recids[name] = recid.value
        return self._recids[name]

    def field_tag(self, field):
        """Field tag of "FIELD" or "FIELD[k]" (occurrence k); an int is taken as one."""
        if isinstance(field, (int, np.integer)):
            return int(field)
        if field not in self._ftags:
            text = field.strip()
            if text.endswith("]") and "[" in text:
                base, occ = text[:-1].split("[", 1)
                text = f"{base.strip()} {int(occ)}"
            raw = text.encode("latin-1")
            ftag, eb = ctypes.c_int32(0), ERRBLOCK()
            self._lib.DECODFT(raw, len(raw), ctypes.byref(ftag), ctypes.byref(eb))
            _check(eb, f"DECODFT {field}")
            self._ftags[field] = ftag.value
        return self._ftags[field]

    def _fields(self, fields):
        names = [fields] if isinstance(fields, str) else list(fields)
        return names, _int_array(ctypes.c_int32, [self.field_tag(f) for f in names])

    # ---- current values ----
    def read(self, record, fields):
        """Current values: `fields` is a list of names ("FIELD", "FIELD[2]"; read as
        float) or a dict {name: type} with type float, int, str, datetime.datetime,
        RecordRef, or an int 1..600 (a text of that width). Returns {name: value}."""
        spec = dict(fields) if isinstance(fields, dict) else {f: float for f in ([fields] if isinstance(fields, str) else fields)}
        names = list(spec)
        codes = [_code_of_type(spec[n]) for n in names]
        offsets, size = _layout(codes)
        buf = ctypes.create_string_buffer(size)
        ftags = _int_array(ctypes.c_int32, [self.field_tag(n) for n in names])
        types = _int_array(ctypes.c_int16, codes)
        done, eb = ctypes.c_int16(0), ERRBLOCK()
        self._lib.RDBVALS(self.resolve(record), len(names), ftags, types, buf, ctypes.byref(done), ctypes.byref(eb))
        _check(eb, "RDBVALS")
        return {n: _unpack(buf, o, c) for n, o, c in zip(names, offsets, codes)}

    def write(self, record, values):
        """Writes {name: value}; each value's Python type gives its data type."""
        names = list(values)
        codes = [_code_of_value(values[n]) for n in names]
        offsets, size = _layout(codes)
        buf = ctypes.create_string_buffer(size)
        for n, o, c in zip(names, offsets, codes):
            _pack(buf, o, c, values[n])
        ftags = _int_array(ctypes.c_int32, [self.field_tag(n) for n in names])
        types = _int_array(ctypes.c_int16, codes)
        done, eb = ctypes.c_int16(0), ERRBLOCK()
        self._lib.WDBVALS(self.resolve(record), len(names), ftags, types, buf, ctypes.byref(done), ctypes.byref(eb))
        _check(eb, "WDBVALS")
        return done.value

    # ---- history ----
    def history(self, record, fields, start, end=None, good_only=False, room=ROOM_MAX):
        """Raw history of `fields` from `start` to `end` (both included; None: no
        end) as a DataFrame indexed by UTC time: one float column per field (NaN
        where a field has no value at a row's time) and `status`, the row's status
        word (bitwise OR of its fields'; 0x8000 bad)."""
        import pandas as pd
        names, ftags = self._fields(fields)
        n = len(names)
        # One field: plain doubles. Several: doubles with their own status words
        # (data type -12), so a field without a value at a row's time is known.
        code, vtype = (DT_DOUBLE, np.float64) if n == 1 else (DT_DOUBLE_ST, _DOUBLE_ST)
        types = _int_array(ctypes.c_int16, [code] * n)
        room = max(1, min(room, ROOM_MAX, VALUES_PER_ANSWER // n))
        recid = self.resolve(record)
        t1, t2 = to_xts(start), to_xts(end)
        options = 2 if good_only else 0
        pages_t, pages_s, pages_v = [], [], [[] for _ in names]
        nvalues, more, eb = ctypes.c_int32(0), ctypes.c_int16(0), ERRBLOCK()
        while True:
            statuses = np.empty(room, np.int16)
            times = np.empty((room, 2), np.int32)
            values = [np.empty(room, vtype) for _ in names]
            ptrs = (ctypes.c_void_p * n)(*[v.ctypes.data for v in values])
            self._lib.RHIS34DATA(0, options, 0, recid, 0, ctypes.byref(t1), ctypes.byref(t2), n, ftags, types, room,
                                 statuses.ctypes.data, times.ctypes.data, ptrs, ctypes.byref(nvalues),
                                 ctypes.byref(more), ctypes.byref(eb))
            _check(eb, "RHIS34DATA")
            got = nvalues.value
            pages_t.append(times[:got])
            pages_s.append(statuses[:got])
            for i in range(n):
                pages_v[i].append(values[i][:got])
            if more.value == 0 or got == 0:
                break
            # The next page starts after the last row's time.
            t1 = XTS(int(times[got - 1, 0]), int(times[got - 1, 1]))
            options |= 1
        status = np.concatenate(pages_s).view(np.uint16)
        data = {}
        for name, parts in zip(names, pages_v):
            col = np.concatenate(parts)
            if n > 1:
                own = col["s"][:, 0].view(np.uint16)
                col = np.where((own & STATUS_NONE) == STATUS_NONE, np.nan, col["v"])
            data[name] = col
        data["status"] = status
        return pd.DataFrame(data, index=_index(np.concatenate(pages_t)))

    def interpolate(self, record, fields, start, end, step, method="linear"):
        """Values at start, start + step, ... up to end (step: seconds or a
        timedelta; method "linear" or "stepped"), as history()."""
        import pandas as pd
        names, ftags = self._fields(fields)
        n = len(names)
        types = _int_array(ctypes.c_int16, [DT_DOUBLE] * n)
        step_t = _tenths(step)
        room = max(1, min(ROOM_MAX, VALUES_PER_ANSWER // n))
        recid = self.resolve(record)
        t1, t2, t3 = to_xts(start), to_xts(end), XTS(-1, 0)
        pages_t, pages_s, pages_v = [], [], [[] for _ in names]
        nvalues, more, eb = ctypes.c_int32(0), ctypes.c_int16(0), ERRBLOCK()
        while True:
            statuses = np.empty(room, np.int16)
            times = np.empty((room, 2), np.int32)
            values = [np.empty(room, np.float64) for _ in names]
            ptrs = (ctypes.c_void_p * n)(*[v.ctypes.data for v in values])
            self._lib.RHIS34INTERPOLATE(0, _METHODS[method], step_t, 0, recid, 0, ctypes.byref(t1), ctypes.byref(t2),
                                        ctypes.byref(t3), n, ftags, types, room, statuses.ctypes.data,
                                        times.ctypes.data, ptrs, ctypes.byref(nvalues), ctypes.byref(more),
                                        ctypes.byref(eb))
            _check(eb, "RHIS34INTERPOLATE")
            got = nvalues.value
            pages_t.append(times[:got])
            pages_s.append(statuses[:got])
            for i in range(n):
                pages_v[i].append(values[i][:got])
            if more.value == 0 or got == 0:
                break
            last = (int(times[got - 1, 1]) * _CYCLE_TENTHS + int(times[got - 1, 0])) + step_t
            t1 = XTS(last % _CYCLE_TENTHS, last // _CYCLE_TENTHS)
        data = {name: np.concatenate(parts) for name, parts in zip(names, pages_v)}
        data["status"] = np.concatenate(pages_s).view(np.uint16)
        return pd.DataFrame(data, index=_index(np.concatenate(pages_t)))

    def aggregate(self, record, field, start, end, interval=None,
                  items=("min", "max", "mean", "first", "last", "good", "bad"), method="linear"):
        """Aggregates of one field over intervals [start + k interval, ...)
        covering [start, end) (interval: seconds or a timedelta; None: one
        interval). A DataFrame indexed by the intervals' starts: a column per item
        and `status` (0x8000 no good value, 0xC000 none, 0x2000 mean partial)."""
        import pandas as pd
        codes2 = [_AGGREGATE_CODES[i] for i in items]
        k2 = len(codes2)
        c1, c2, c3 = _int_array(ctypes.c_int16, [8]), _int_array(ctypes.c_int16, codes2), _int_array(ctypes.c_int16, [8])
        step = 0 if interval is None else _tenths(interval)
        recid, ftag = self.resolve(record), self.field_tag(field)
        t1, t2, t3 = to_xts(start), to_xts(end), XTS(-1, 0)
        span = _to_unix_tenths(end) - _to_unix_tenths(start)
        wanted = 1 if step == 0 else max(1, math.ceil(span / step))
        pages_t, pages_s, pages_v = [], [], []
        count, eb = ctypes.c_int32(0), ERRBLOCK()
        while True:
            room = max(1, min(ROOM_MAX, wanted))
            times = np.empty((room, 2), np.int32)
            values = np.empty((room, max(k2, 1)), np.float64)
            words = np.empty(room, np.int16)
            self._lib.RHIS34AGGREG(step, _METHODS[method], recid, ftag, ctypes.byref(t1), ctypes.byref(t2),
                                   ctypes.byref(t3), 0, 0, room, 1, k2, 1, c1, c2, c3, times.ctypes.data,
                                   values.ctypes.data, words.ctypes.data, ctypes.byref(count), ctypes.byref(eb))
            _check(eb, "RHIS34AGGREG")
            got = count.value
            pages_t.append(times[:got])
            pages_v.append(values[:got, :k2])
            pages_s.append(words[:got])
            wanted -= got
            if got < room or wanted <= 0 or step == 0:
                break
            last = int(times[got - 1, 1]) * _CYCLE_TENTHS + int(times[got - 1, 0]) + step
            t1 = XTS(last % _CYCLE_TENTHS, last // _CYCLE_TENTHS)
        values = np.concatenate(pages_v)
        data = {item: values[:, i] for i, item in enumerate(items)}
        data["status"] = np.concatenate(pages_s).view(np.uint16)
        return pd.DataFrame(data, index=_index(np.concatenate(pages_t)))

    def history_many(self, points, start, end=None, good_only=False, room=ROOM_MAX):
        """Raw history of many points at once: `points` are "RECORD FIELD" texts
        or (record, field) pairs. Returns {point: DataFrame(value, status)} with
        the DataFrames as history()'s."""
        import pandas as pd
        keys = list(points)
        pairs = [tuple(p.split(None, 1)) if isinstance(p, str) else tuple(p) for p in keys]
        m = len(pairs)
        room = max(1, min(room, ROOM_MAX, VALUES_PER_ANSWER // max(1, m)))
        recids = [self.resolve(r) for r, _ in pairs]
        ftags = [_int_array(ctypes.c_int32, [self.field_tag(f)]) for _, f in pairs]
        dtype = _int_array(ctypes.c_int16, [DT_DOUBLE])
        starts = [to_xts(start) for _ in pairs]
        t2 = to_xts(end)
        options = [2 if good_only else 0] * m
        pending = list(range(m))
        parts = {i: ([], [], []) for i in range(m)}
        out, eb = ctypes.c_int32(0), ERRBLOCK()
        while pending:
            reqs = (HisDataRequest * len(pending))()
            keep = []
            for slot, i in enumerate(pending):
                statuses = np.empty(room, np.int16)
                times = np.empty((room, 2), np.int32)
                values = np.empty(room, np.float64)
                ptrs = (ctypes.c_void_p * 1)(values.ctypes.data)
                r = reqs[slot]
                r.recid, r.word2, r.time1, r.time2 = recids[i], options[i], starts[i], t2
                r.nfields, r.ftags, r.dtypes, r.limit = 1, ctypes.addressof(ftags[i]), ctypes.addressof(dtype), room
                r.statuses, r.times, r.values = statuses.ctypes.data, times.ctypes.data, ctypes.addressof(ptrs)
                keep.append((statuses, times, values, ptrs))
            self._lib.SMRHIS34DATA(len(pending), reqs, ctypes.byref(out), ctypes.byref(eb))
            _check(eb, "SMRHIS34DATA")
            still = []
            for slot, i in enumerate(pending):
                statuses, times, values, _ = keep[slot]
                got = reqs[slot].nvalues
                parts[i][0].append(times[:got])
                parts[i][1].append(statuses[:got])
                parts[i][2].append(values[:got])
                if got == room:
                    starts[i] = XTS(int(times[got - 1, 0]), int(times[got - 1, 1]))
                    options[i] |= 1
                    still.append(i)
            pending = still
        result = {}
        for i, key in enumerate(keys):
            t, s, v = (np.concatenate(p) for p in parts[i])
            result[key] = pd.DataFrame({"value": v, "status": s.view(np.uint16)}, index=_index(t))
        return result
