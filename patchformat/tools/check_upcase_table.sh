#!/bin/sh
# The committed upper-case table is what the generator makes from this machine's Unicode data.
# Skipped (77) where the data (Debian: unicode-data) or python3 is missing.
data=/usr/share/unicode/UnicodeData.txt
here=$(dirname "$0")
[ -r "$data" ] && command -v python3 >/dev/null || exit 77
python3 "$here/make_upcase_table.py" "$data" | cmp - "$here/../upcase_table.cpp"
