#!/usr/bin/env python3
"""The README's keyboard list and the manual page's KEYS name the same keys.

The README names each key in bold in its "Keyboard" section; the manual page's
source (scdoc) names them as the emphasized terms of its KEYS section. A key
that one of them lists and the other leaves out fails, and so does a section
that names no key at all.

Usage: manual_keys.py README.md threads.1.scd
"""

import re
import sys


def section(text, heading, next_heading):
    """The lines under heading, up to the next heading of the form given."""
    lines = text.splitlines()
    try:
        start = lines.index(heading) + 1
    except ValueError:
        sys.exit("FAIL: no section %r" % heading)
    end = next((i for i in range(start, len(lines)) if re.match(next_heading, lines[i])),
               len(lines))
    return lines[start:end]


def readme_keys(path):
    with open(path, encoding="utf-8") as f:
        body = "\n".join(section(f.read(), "### Keyboard", r"#{1,3} "))
    # The README writes the minus sign, the page the hyphen its keycap shows.
    return {key.replace("\u2212", "-") for key in re.findall(r"\*\*([^*]+)\*\*", body)}


def manual_keys(path):
    with open(path, encoding="utf-8") as f:
        lines = section(f.read(), "# KEYS", r"# ")
    # A term stands at the start of its line; its text is indented by a tab.
    terms = [line for line in lines if line and not line[0].isspace()]
    return {key for term in terms for key in re.findall(r"\*([^*]+)\*", term)}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    readme, manual = readme_keys(sys.argv[1]), manual_keys(sys.argv[2])
    print("README:", " ".join(sorted(readme)))
    print("manual page:", " ".join(sorted(manual)))
    failed = False
    if not readme or not manual:
        print("FAIL: a key list is empty")
        failed = True
    for missing, where in ((readme - manual, "the manual page's KEYS"),
                           (manual - readme, "the README's Keyboard list")):
        if missing:
            print("FAIL: %s leaves out %s" % (where, ", ".join(sorted(missing))))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
