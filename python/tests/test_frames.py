"""zrz20t.write_frame (and read_frame, when the library reads worksheets):
generated frames round trip, and frames past the limits split as tables do."""

import datetime
import random

import pytest

pandas = pytest.importorskip("pandas")

import zrz20t  # noqa: E402
from conftest import gnumeric_cells, serial  # noqa: E402

WORDS = ["Tee", "Kaffee", "Müller & Söhne", "Zoë", "Øl", "x", "1,5", "02134", "a  b"]


def generated_frame(seed, rows):
    """A frame of every kind of column, with holes."""
    rng = random.Random(seed)

    def hole(v):
        return None if rng.random() < 0.15 else v

    day = datetime.datetime(1990, 1, 1)
    return pandas.DataFrame({
        "count": [rng.randrange(-10**6, 10**6) for _ in range(rows)],
        "price": [hole(rng.uniform(-1e6, 1e6)) for _ in range(rows)],
        "ratio": [hole(rng.choice([0.1, 1 / 3, 2.5e-300, 1e300, -0.0, 7.0])) for _ in range(rows)],
        "name": [hole(rng.choice(WORDS)) for _ in range(rows)],
        "when": pandas.to_datetime([hole(day + datetime.timedelta(days=rng.randrange(40000),
                                                                   seconds=rng.randrange(86400)))
                                    for _ in range(rows)]),
    })


def expected_cells(df, charset_map=lambda s: s):
    """{(row, col): value} as Gnumeric reads the frame's worksheet: the header,
    then numbers, labels and date serials, nothing for holes."""
    cells = {(0, c): name for c, name in enumerate(df.columns)}
    for r, row in enumerate(df.itertuples(index=False), start=1):
        for c, v in enumerate(row):
            if v is None or (isinstance(v, float) and v != v) or v is pandas.NaT:
                continue
            if isinstance(v, pandas.Timestamp):
                v = serial(v.to_pydatetime())
            cells[(r, c)] = charset_map(v) if isinstance(v, str) else float(v)
    return cells


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_a_generated_frame_is_written_as_gnumeric_reads_it(tmp_path, seed):
    df = generated_frame(seed, 60)
    path = tmp_path / "frame.wk1"
    report = zrz20t.write_frame(df, path)
    read = gnumeric_cells(path)
    # Ø is not a character code pages 437 and 850 share.
    expected = expected_cells(df, lambda s: s.replace("Ø", "?"))
    assert read.keys() == expected.keys()
    for key, value in expected.items():
        if isinstance(value, float):
            assert read[key] == pytest.approx(value, rel=1e-15, abs=1e-9), key
        else:
            assert read[key] == value, key
    assert report.cells == len(expected)
    assert report.worksheets == [str(path)]


@pytest.mark.parametrize("seed", [4, 5])
def test_a_generated_frame_round_trips_through_read_frame(tmp_path, seed):
    df = generated_frame(seed, 200)
    path = tmp_path / "frame.wk1"
    zrz20t.write_frame(df, path)
    expected = df.copy()
    expected["name"] = expected["name"].map(lambda s: s.replace("Ø", "?") if isinstance(s, str)
                                            else s)
    pandas.testing.assert_frame_equal(zrz20t.read_frame(path), expected)
    # Without the header the names are data and the columns are numbered.
    raw = zrz20t.read_frame(path, header=False)
    assert list(raw.columns) == [0, 1, 2, 3, 4] and list(raw.iloc[0]) == list(df.columns)


def test_the_index_can_be_written_as_the_first_column(tmp_path):
    df = pandas.DataFrame({"v": [1.5, 2.5]}, index=pandas.Index(["a", "b"], name="key"))
    zrz20t.write_frame(df, tmp_path / "i.wk1", index=True)
    assert gnumeric_cells(tmp_path / "i.wk1") == {
        (0, 0): "key", (0, 1): "v", (1, 0): "a", (1, 1): 1.5, (2, 0): "b", (2, 1): 2.5}


def test_a_frame_past_the_limits_is_split_as_the_table_conversion_splits(tmp_path):
    df = pandas.DataFrame({f"c{k}": [k * 10 + r for r in range(5)] for k in range(300)})
    path = tmp_path / "wide.wk1"
    report = zrz20t.write_frame(df, path, sheet_rows=3)
    names = [p.rsplit("/", 1)[-1] for p in report.worksheets]
    assert names == ["wide.wk1", "wide-cols257-512.wk1", "wide-2.wk1", "wide-2-cols257-512.wk1",
                     "wide-3.wk1", "wide-3-cols257-512.wk1"]
    # The table conversion writes the same parts in the same order.
    src = tmp_path / "wide.csv"
    df.to_csv(src, index=False)
    (tmp_path / "table").mkdir()
    table = zrz20t.convert(src, tmp_path / "table" / "wide.wk1", sheet_rows=3)
    assert [p.rsplit("/", 1)[-1] for p in table.worksheets] == names
    for name, first_row, first_col in [("wide-2.wk1", 2, 0), ("wide-3-cols257-512.wk1", 4, 256)]:
        cells = gnumeric_cells(tmp_path / name)
        assert cells[(0, 0)] == f"c{first_col}"
        assert cells[(1, 0)] == float(first_col * 10 + first_row)
    assert report.cells == 300 + 300 * 5


def test_unwritable_values_raise(tmp_path):
    df = pandas.DataFrame({"x": [1.0, float("inf")]})
    with pytest.raises(zrz20t.CellError) as caught:
        zrz20t.write_frame(df, tmp_path / "inf.wk1")
    assert caught.value.name == "NOT_FINITE"
    assert not (tmp_path / "inf.wk1").exists()
    with pytest.raises(zrz20t.OptionError):
        zrz20t.write_frame(df, tmp_path / "x.wk1", sheet_rows=1)


def property_frame(rng, rows):
    """A frame of every dtype write_frame keeps, with holes, an empty column,
    empty rows (the last among them, sometimes) and values at the edges."""
    import numpy

    def holes(values, rate=0.2):
        return [None if rng.random() < rate else v for v in values]

    day = datetime.datetime(1950, 1, 1)
    empty_rows = {r for r in range(rows) if rng.random() < 0.1} | ({rows - 1} if rng.random() < 0.5
                                                                    else set())
    df = pandas.DataFrame({
        "int": numpy.array([rng.randrange(-2**53, 2**53) for _ in range(rows)], dtype="int64"),
        "small": numpy.array([rng.randrange(-100, 100) for _ in range(rows)], dtype="int32"),
        "float": pandas.Series(holes([rng.choice([1.0, 2.0, -0.5, 1e-300, 1.7976931348623157e308,
                                                   rng.uniform(-1e9, 1e9)])
                                      for _ in range(rows)]), dtype="float64"),
        "whole": pandas.Series([float(rng.randrange(10)) for _ in range(rows)], dtype="float64"),
        "nullable": pandas.array(holes([rng.randrange(-10**6, 10**6) for _ in range(rows)]),
                                 dtype="Int64"),
        "flag": numpy.array([rng.random() < 0.5 for _ in range(rows)], dtype=bool),
        "maybe": pandas.array(holes([rng.random() < 0.5 for _ in range(rows)]), dtype="boolean"),
        "text": pandas.Series(holes([rng.choice(["Tee", "Zoë", "1,5", "02134", " x "])
                                     for _ in range(rows)]), dtype=object),
        "when": pandas.to_datetime(holes([day + datetime.timedelta(days=rng.randrange(50000),
                                                                   seconds=rng.randrange(86400))
                                          for _ in range(rows)])),
        "time": pandas.Series(holes([datetime.time(rng.randrange(24), rng.randrange(60),
                                                   rng.randrange(60)) for _ in range(rows)]),
                              dtype=object),
        "nothing": pandas.Series([numpy.nan] * rows, dtype="float64"),
    })
    for column in df.columns:
        if column in ("int", "small", "flag", "whole"):
            continue  # dtypes without a missing value
        df.loc[sorted(empty_rows), column] = None
    if empty_rows:
        # Columns that cannot hold a gap are left out of frames with empty rows.
        df = df.drop(columns=["int", "small", "flag", "whole"])
    return df


@pytest.mark.parametrize("seed", range(8))
def test_property_frames_of_every_dtype_come_back_equal(tmp_path, seed):
    rng = random.Random(seed)
    df = property_frame(rng, rng.randrange(1, 60))
    path = tmp_path / "p.wk1"
    zrz20t.write_frame(df, path)
    back = zrz20t.read_frame(path)
    expected = df.copy()
    if "small" in expected:
        expected["small"] = expected["small"].astype("int64")  # every integer reads as int64
    pandas.testing.assert_frame_equal(back, expected)


def test_categories_decimals_and_numpy_scalars_are_written_as_their_values(tmp_path):
    import decimal

    import numpy

    df = pandas.DataFrame({
        "cat": pandas.Categorical(["b", "a", None, "b"]),
        "mixed": [decimal.Decimal("1.25"), numpy.float32(2.5), numpy.int16(7),
                  numpy.datetime64("2024-03-15T13:30")],
    })
    zrz20t.write_frame(df, tmp_path / "c.wk1")
    cells = gnumeric_cells(tmp_path / "c.wk1")
    assert cells == {(0, 0): "cat", (0, 1): "mixed", (1, 0): "b", (1, 1): 1.25, (2, 0): "a",
                     (2, 1): 2.5, (3, 1): 7.0, (4, 0): "b",
                     (4, 1): serial(datetime.datetime(2024, 3, 15, 13, 30))}


REFUSED = [
    ("zone", pandas.to_datetime(["2024-03-15 13:30"]).tz_localize("Europe/Berlin"),
     zrz20t.OptionError, "Europe/Berlin"),
    ("span", pandas.to_timedelta(["1 day"]), zrz20t.ArgumentTypeError, "timedelta64"),
    ("z", pandas.Series([1 + 2j]), zrz20t.ArgumentTypeError, "complex"),
    ("obj", pandas.Series([[1, 2]], dtype=object), zrz20t.ArgumentTypeError, "list"),
    ("period", pandas.period_range("2024-01", periods=1, freq="M"), zrz20t.ArgumentTypeError,
     "period"),
]


@pytest.mark.parametrize("name,values,cls,word", REFUSED, ids=[r[0] for r in REFUSED])
def test_what_a_worksheet_cannot_hold_is_refused_by_name(tmp_path, name, values, cls, word):
    with pytest.raises(cls) as caught:
        zrz20t.write_frame(pandas.DataFrame({name: values}), tmp_path / "r.wk1")
    assert repr(name) in str(caught.value) and word in str(caught.value)
    assert not (tmp_path / "r.wk1").exists()


def test_read_frame_takes_the_options_of_read_excel(tmp_path):
    path = tmp_path / "o.wk1"
    with zrz20t.Worksheet(path) as sheet:
        sheet.write_row(0, 0, ["Report of sales"])
        sheet.write_row(1, 0, ["Day", "Item", "Sold", "Note"])
        sheet.write_row(2, 0, [45366, "Tea", 3, "n/a"])
        sheet.write_row(3, 0, [45367, "Coffee", 4, "ok"])
        sheet.write_row(4, 0, [45368, "Cocoa", 5, "ok"])
    cases = [
        # options, the frame pandas would read from the same table
        ({"skiprows": 1}, pandas.DataFrame({"Day": [45366, 45367, 45368],
                                            "Item": ["Tea", "Coffee", "Cocoa"],
                                            "Sold": [3, 4, 5], "Note": ["n/a", "ok", "ok"]})),
        ({"header": 1, "usecols": "B:C", "nrows": 2},
         pandas.DataFrame({"Item": ["Tea", "Coffee"], "Sold": [3, 4]})),
        ({"header": 1, "usecols": ["Sold", "Note"], "na_values": ["n/a"], "dtype": {"Sold": "float64"}},
         pandas.DataFrame({"Sold": [3.0, 4.0, 5.0], "Note": [None, "ok", "ok"]})),
        ({"skiprows": [0, 3], "usecols": [0], "parse_dates": ["Day"]},
         pandas.DataFrame({"Day": pandas.to_datetime(["2024-03-15", "2024-03-17"])})),
        ({"header": None, "skiprows": 2, "usecols": lambda c: c in (1, 2)},
         pandas.DataFrame({1: ["Tea", "Coffee", "Cocoa"], 2: [3, 4, 5]})),
    ]
    for options, expected in cases:
        pandas.testing.assert_frame_equal(zrz20t.read_frame(path, **options), expected,
                                          obj=str(options))
    with pytest.raises(zrz20t.OptionError):
        zrz20t.read_frame(path, sheet=1)
