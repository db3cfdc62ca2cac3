#!/usr/bin/python3
"""Bakes OpenType single-substitution features into a font's character map.

The interface's text renderer applies no OpenType features, so a character variant or tabular
figures can only reach the screen if the character map already points at the alternate glyphs.
The font is then cut down to the characters the interface draws.

    bake_font_features.py IN OUT --features cv02,cv03,cv04,cv11[,tnum]
"""
import argparse
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# What the interface's font atlas loads (keep in step with src/imgui/FontAtlas.cpp).
UNICODE_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x017F), (0x2000, 0x206F), (0x20AC, 0x20AC),
    (0x2190, 0x21FF), (0x2200, 0x22FF), (0x2300, 0x23FF), (0x25A0, 0x25FF),
]


def single_substitutions(lookup):
    """The glyph mapping of a single-substitution lookup (directly or through an extension)."""
    mapping = {}
    for table in lookup.SubTable:
        if lookup.LookupType == 7:
            if table.ExtensionLookupType != 1:
                return None
            table = table.ExtSubTable
        elif lookup.LookupType != 1:
            return None
        mapping.update(table.mapping)
    return mapping


def bake(font, features):
    gsub = font["GSUB"].table
    lookups = set()
    found = set()
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag in features:
            found.add(record.FeatureTag)
            lookups.update(record.Feature.LookupListIndex)
    missing = set(features) - found
    if missing:
        raise SystemExit(f"font has no {', '.join(sorted(missing))} feature")
    # Lookups apply in lookup-list order, so a tabular four can still become an open four.
    for index in sorted(lookups):
        mapping = single_substitutions(gsub.LookupList.Lookup[index])
        if mapping is None:
            raise SystemExit(f"lookup {index} is not a single substitution")
        for table in font["cmap"].tables:
            if table.isUnicode():
                for code, glyph in table.cmap.items():
                    if glyph in mapping:
                        table.cmap[code] = mapping[glyph]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--features", required=True)
    args = parser.parse_args()

    font = TTFont(args.input, recalcTimestamp=False)
    bake(font, [f for f in args.features.split(",") if f])

    options = subset.Options()
    options.layout_features = []  # nothing left that could apply them
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options)
    unicodes = [c for lo, hi in UNICODE_RANGES for c in range(lo, hi + 1)]
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    font.save(args.output, reorderTables=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
