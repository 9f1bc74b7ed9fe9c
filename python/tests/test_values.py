import datetime as dt

import pytest

from velquor34 import RecordRef, Velquor34Error


@pytest.mark.parametrize("record, field, value", [
    ("TK101_LEVEL", "IP_VALUE", 13.625),
    ("TK101_LEVEL", "IP_QUALITY", 64),
    ("P101", "SPEED_RPM", -1234567),
    ("TK101_LEVEL", "IP_ENG_UNITS", "mm"),
    ("TK102", "LAST_INSPECTION", dt.datetime(2026, 11, 3, 7, 45, 12, 250000, tzinfo=dt.timezone.utc)),
    ("TK101_LEVEL", "IP_HIST_VALUE[2]", 99.5),
    ("P101", "MAINT_NOTES[3]", "2026-12-01 overhaul"),
])
def test_write_then_read_round_trips_each_type(client, record, field, value):
    old = client.read(record, {field: type(value)})[field]
    client.write(record, {field: value})
    try:
        assert client.read(record, {field: type(value)})[field] == value
    finally:
        client.write(record, {field: old} if old != "" else {field: " "})


def test_record_reference_round_trips_and_occurrences_are_distinct(client):
    tk102 = client.resolve("TK102")
    assert client.read("P101", {"SUPPLY_TANK": RecordRef})["SUPPLY_TANK"] == client.resolve("TK101")
    client.write("P101", {"SUPPLY_TANK": RecordRef(tk102)})
    try:
        got = client.read("P101", {"SUPPLY_TANK": RecordRef})["SUPPLY_TANK"]
        assert isinstance(got, RecordRef) and got == tk102
    finally:
        client.write("P101", {"SUPPLY_TANK": RecordRef(client.resolve("TK101"))})
    values = client.read("TK101_LEVEL", ["IP_HIST_VALUE[1]", "IP_HIST_VALUE[3]", "IP_VALUE"])
    assert values["IP_HIST_VALUE[1]"] == pytest.approx(12.1)
    assert values["IP_HIST_VALUE[3]"] == pytest.approx(12.5)


def test_several_fields_of_mixed_types_in_one_call(client):
    got = client.read("TK101", {"PRODUCT": 16, "CAPACITY_M3": float, "LEVEL_POINT": RecordRef})
    assert got == {"PRODUCT": "CRUDE", "CAPACITY_M3": 5000.0, "LEVEL_POINT": client.resolve("TK101_LEVEL")}


@pytest.mark.parametrize("call, code, text", [
    (lambda c: c.read("TK101", ["IP_VALUE"]), -7, "has no field with tag"),
    (lambda c: c.read(999999, ["IP_VALUE"]), -4, "Record 999999 does not exist."),
    (lambda c: c.history("TK101_LEVEL", ["IP_QUALITY"], "2026-01-01", "2026-01-02"), -80, "keeps no history"),
    (lambda c: c.interpolate("TK101_LEVEL", ["IP_VALUE"], "2026-01-02", "2026-01-01", step=60), -81,
     "Invalid history time or time range."),
    (lambda c: c.aggregate("TK101_LEVEL", "IP_VALUE", "2026-01-01", "2026-01-02", interval=-5), -82,
     "Invalid history step or interval"),
    (lambda c: c.write("TK101_LEVEL", {"IP_VALUE": "not a number"}), -13, "cannot be read as a value"),
])
def test_errors_carry_code_and_library_text(client, call, code, text):
    with pytest.raises(Velquor34Error) as info:
        call(client)
    assert info.value.code == code
    assert text in info.value.message


def test_unknown_record_name_raises(client):
    with pytest.raises(Velquor34Error) as info:
        client.resolve("NO_SUCH_RECORD")
    assert info.value.code != 0 and info.value.message
