"""zrz20t.Format: a name gives the type and places that zrz20t/worksheet.h
numbers (zrz_format_type, zrz_special_format), places from 0 to 15, and
the date and time formats are dates."""

import pytest

import zrz20t

DATES = ["date_dmy", "date_dm", "date_my", "date_mdy", "date_md",
         "time_hms_ampm", "time_hm_ampm", "time_hms", "time_hm"]
NOT_DATES = ["bar", "general", "text", "hidden", "default", "fixed:2", "percent:0"]


@pytest.mark.parametrize("name,type_,decimals", [
    ("fixed", 0, 2),  # two places when the name gives none
    ("scientific:3", 1, 3),
    ("currency:0", 2, 0),
    ("percent", 3, 2),
    ("comma:15", 4, 15),
    ("general", 7, 1),
    ("time_hms_ampm", 7, 7),
    ("time_hm", 7, 12),
    ("default", 7, 15),
])
def test_a_name_gives_the_headers_type_and_places(name, type_, decimals):
    fmt = zrz20t.Format.named(name)
    assert (fmt.type, fmt.decimals) == (type_, decimals)


@pytest.mark.parametrize("name", ["fixed:16", "fixed:-1", "currency:x", "date_dmy:2", "nosuch"])
def test_a_name_of_no_format_is_refused(name):
    with pytest.raises(zrz20t.CellError, match="no format named"):
        zrz20t.Format.named(name)


@pytest.mark.parametrize("name", DATES + NOT_DATES)
def test_the_date_and_time_formats_are_dates(name):
    assert zrz20t.Format.named(name).is_date == (name in DATES)
