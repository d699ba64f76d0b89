#!/usr/bin/env python3
"""Builds core/Font8x8Data.cpp, the built-in "FONT8X8" font stream.

The stream is 8192 bytes: four glyph tables of 256 characters in IBM 866
(cp866) order, 8 bytes per character, top row first, most significant bit
is the leftmost dot, a set bit is a lit dot.

  table 0  regular face, taken from the 8x8 VGA console fonts
  table 1  bold face, derived from table 0 (see embolden())
  table 2  pictograms from tools/fontgen/pictograms.txt; codes without a
           pictogram repeat the table 0 glyph
  table 3  second face, taken from the Cyrillic KOI8 variant of the 8x8
           VGA console fonts, which draws most letters differently

The console fonts come from the Debian package console-setup-linux
(/usr/share/consolefonts).  The script is run by hand when the glyphs
change; its output is committed.  Python 3 standard library only.

  make_font8x8.py                   write core/Font8x8Data.cpp
  make_font8x8.py --check           build and report, write nothing
  make_font8x8.py --show 0:41-5A    print glyphs as ASCII art
  make_font8x8.py --show 2:all      (table:code, code range, or 'all')
"""

import argparse
import gzip
import os
import re
import struct
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))

FONT_DIR = '/usr/share/consolefonts'
FONT_PACKAGE = 'console-setup-linux'
# Regular face and the fonts consulted, in order, when it lacks a character.
REGULAR_FONT = 'FullCyrSlav-VGA8.psf.gz'
REGULAR_FALLBACKS = ['Uni2-VGA8.psf.gz', 'CyrSlav-VGA8.psf.gz', 'Uni1-VGA8.psf.gz',
                     'Lat15-VGA8.psf.gz', 'Lat2-VGA8.psf.gz']
# The second face.  Codes it lacks take the regular glyph.
SECOND_FONT = 'CyrKoi-VGA8.psf.gz'
# Letters whose glyphs in the second face are box-drawing pieces rather than
# the letter (Г, П, Ф); the regular glyph is used instead.
SECOND_FONT_BROKEN = {0x0413, 0x041F, 0x0424}

PICTOGRAMS = os.path.join(HERE, 'pictograms.txt')
OUTPUT = os.path.join(ROOT, 'core', 'Font8x8Data.cpp')

TABLE_SIZE = 256 * 8
STREAM_SIZE = 4 * TABLE_SIZE

# Glyphs the PC character set shows for the control codes 0x00..0x1F
# (0x00 is blank).
CONTROL_PICTURES = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302  # shown for 0x7F

# Characters that are legitimately blank: nothing to look up.
BLANK_BY_DESIGN = {0x00: 'null', 0x20: 'space', 0xFF: 'no-break space'}

# Stand-ins for characters some fonts only carry under a sibling code point.
ALIASES = {
    0x25BA: [0x25B6, 0x25B8],  # black right-pointing pointer -> triangle
    0x25C4: [0x25C0, 0x25C2],  # black left-pointing pointer -> triangle
    0x2219: [0x00B7],          # bullet operator -> middle dot
}

# Pseudo-graphics (shades, box drawing, blocks) must keep meeting their
# neighbours exactly, so the bold face leaves them alone.
PSEUDO_GRAPHICS = range(0xB0, 0xE0)


# --------------------------------------------------------------------------
# PSF console fonts

class PsfFont:
    """An 8x8 PSF1 or PSF2 font with its Unicode table."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
        if data[:2] == b'\x36\x04':
            self._parse_psf1(data)
        elif data[:4] == b'\x72\xb5\x4a\x86':
            self._parse_psf2(data)
        else:
            raise ValueError('%s: not a PSF font' % path)

    def _parse_psf1(self, data):
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        self._check_size(8, height)
        self.glyphs = [bytes(data[4 + i * height:4 + (i + 1) * height]) for i in range(count)]
        self.unicode = {}
        if mode & 0x06:
            pos = 4 + count * height
            for index in range(count):
                in_sequence = False
                while True:
                    (value,) = struct.unpack_from('<H', data, pos)
                    pos += 2
                    if value == 0xFFFF:
                        break
                    if value == 0xFFFE:
                        in_sequence = True  # combining sequences follow
                    elif not in_sequence:
                        self.unicode.setdefault(value, index)

    def _parse_psf2(self, data):
        (_magic, _version, header, flags, count, size, height,
         width) = struct.unpack_from('<8I', data, 0)
        self._check_size(width, height)
        if size != height:
            raise ValueError('%s: unexpected glyph size %d' % (self.path, size))
        self.glyphs = [bytes(data[header + i * size:header + (i + 1) * size]) for i in range(count)]
        self.unicode = {}
        if flags & 0x01:
            pos = header + count * size
            for index in range(count):
                end = data.index(b'\xff', pos)
                entry = data[pos:end]
                pos = end + 1
                singles = entry.split(b'\xfe')[0]  # sequences come after 0xFE
                for ch in singles.decode('utf-8'):
                    self.unicode.setdefault(ord(ch), index)

    def _check_size(self, width, height):
        if width != 8 or height != 8:
            raise ValueError('%s: %dx%d glyphs, need 8x8' % (self.path, width, height))

    def glyph(self, code_point):
        """Glyph bytes for a code point (or a listed stand-in), or None."""
        for cp in [code_point] + ALIASES.get(code_point, []):
            index = self.unicode.get(cp)
            if index is not None:
                return self.glyphs[index], cp
        return None, None


def package_version():
    """Version of the font package, from its changelog, or '?'."""
    path = '/usr/share/doc/%s/changelog.gz' % FONT_PACKAGE
    try:
        first = gzip.open(path).readline().decode('utf-8', 'replace')
    except OSError:
        return '?'
    match = re.search(r'\(([^)]+)\)', first)
    return match.group(1) if match else '?'


def load_font(name):
    return PsfFont(os.path.join(FONT_DIR, name))


# --------------------------------------------------------------------------
# Character set

def cp866_code_points():
    """The Unicode character shown for each byte 0..255."""
    points = []
    for byte in range(256):
        if byte < 0x20:
            points.append(CONTROL_PICTURES[byte])
        elif byte == 0x7F:
            points.append(HOUSE)
        else:
            points.append(ord(bytes([byte]).decode('cp866')))
    return points


def describe(code_point):
    if code_point == 0:
        return 'NUL'
    ch = chr(code_point)
    shown = ch if ch.isprintable() and code_point >= 0x20 else ''
    return 'U+%04X %s' % (code_point, shown)


# --------------------------------------------------------------------------
# Glyph transforms

def lit(glyph):
    return sum(bin(row).count('1') for row in glyph)


def embolden(glyph):
    """Bold face: every stroke grows one dot sideways.

    A dot is added right of each lit dot (or left of it when the glyph
    already uses the rightmost column but not the leftmost) unless the new
    dot would close a one-dot gap between two strokes, which would merge
    them.  Dots pushed past the edge are dropped; nothing is ever removed.
    """
    used = 0
    for row in glyph:
        used |= row
    grow_left = bool(used & 0x01) and not used & 0x80
    out = []
    for row in glyph:
        if grow_left:
            add = (row << 1) & ~(row >> 1)
        else:
            add = (row >> 1) & ~(row << 1)
        out.append((row | add) & 0xFF)
    return bytes(out)


# --------------------------------------------------------------------------
# Pictograms

HEADER_RE = re.compile(r'^0x([0-9A-Fa-f]{2})\s+(\S.*)$')
ROW_RE = re.compile(r'^[#.]{8}$')


def read_pictograms(path):
    """Parses the pictogram file: a header line '0xNN name' then 8 rows of
    '#' (lit) and '.' (unlit).  Blank lines and lines starting with ';'
    are ignored."""
    pictograms = {}
    lines = open(path, encoding='utf-8').read().splitlines()
    pos = 0
    while pos < len(lines):
        line = lines[pos].rstrip()
        pos += 1
        if not line or line.startswith(';'):
            continue
        match = HEADER_RE.match(line)
        if not match:
            raise ValueError('%s:%d: expected "0xNN name", got %r' % (path, pos, line))
        code, name = int(match.group(1), 16), match.group(2).strip()
        if code in pictograms:
            raise ValueError('%s:%d: code 0x%02X defined twice' % (path, pos, code))
        rows = []
        for _ in range(8):
            if pos >= len(lines) or not ROW_RE.match(lines[pos].rstrip()):
                raise ValueError('%s:%d: pictogram 0x%02X needs 8 rows of 8 "#"/"."'
                                 % (path, pos + 1, code))
            text = lines[pos].rstrip()
            rows.append(sum(0x80 >> i for i, ch in enumerate(text) if ch == '#'))
            pos += 1
        pictograms[code] = (name, bytes(rows))
    return pictograms


# --------------------------------------------------------------------------
# Building the stream

class Build:
    def __init__(self, pictogram_path):
        self.points = cp866_code_points()
        self.regular = load_font(REGULAR_FONT)
        self.fallbacks = [load_font(name) for name in REGULAR_FALLBACKS]
        self.second = load_font(SECOND_FONT)
        self.pictograms = read_pictograms(pictogram_path)
        self.notes = []
        self.regular_sources = []  # fonts table 0 actually drew from, in order
        self.tables = [self._regular(), None, None, None]
        self.tables[1] = [g if c in PSEUDO_GRAPHICS else embolden(g)
                          for c, g in enumerate(self.tables[0])]
        self.tables[2] = [self.pictograms[c][1] if c in self.pictograms else self.tables[0][c]
                          for c in range(256)]
        self.tables[3] = self._second()

    def _regular(self):
        glyphs = []
        for code, cp in enumerate(self.points):
            if code in BLANK_BY_DESIGN:
                glyphs.append(bytes(8))
                continue
            for font in [self.regular] + self.fallbacks:
                glyph, used = font.glyph(cp)
                if glyph is not None:
                    if font.name not in self.regular_sources:
                        self.regular_sources.append(font.name)
                    if font is not self.regular or used != cp:
                        self.notes.append('table 0: 0x%02X %s taken as U+%04X from %s'
                                          % (code, describe(cp), used, font.name))
                    glyphs.append(glyph)
                    break
            else:
                self.notes.append('table 0: 0x%02X %s BLANK, in none of the fonts'
                                  % (code, describe(cp)))
                glyphs.append(bytes(8))
        for code, glyph in enumerate(glyphs):
            if code not in BLANK_BY_DESIGN and not any(glyph):
                self.notes.append('table 0: 0x%02X %s is blank in the font'
                                  % (code, describe(self.points[code])))
        return glyphs

    def _second(self):
        glyphs = []
        missing = []
        rejected = []
        for code, cp in enumerate(self.points):
            glyph = None
            if code not in BLANK_BY_DESIGN:
                glyph, _ = self.second.glyph(cp)
                if glyph is not None and not self._second_glyph_usable(cp, glyph):
                    rejected.append(code)
                    glyph = None
                elif glyph is None:
                    missing.append(code)
            glyphs.append(glyph if glyph is not None else self.tables[0][code])
        if missing:
            self.notes.append('table 3: %d codes not in %s, regular glyph used: %s'
                              % (len(missing), SECOND_FONT,
                                 ' '.join('%02X' % c for c in missing)))
        if rejected:
            self.notes.append('table 3: unusable glyphs in %s, regular glyph used: %s'
                              % (SECOND_FONT, ' '.join('%02X %s' % (c, chr(self.points[c]))
                                                       for c in rejected)))
        return glyphs

    def _second_glyph_usable(self, code_point, glyph):
        """False for the listed broken glyphs and for accented letters the
        font draws exactly like their base letter (the accent dropped)."""
        if code_point in SECOND_FONT_BROKEN:
            return False
        decomposed = unicodedata.normalize('NFD', chr(code_point))
        if len(decomposed) > 1:
            base, _ = self.second.glyph(ord(decomposed[0]))
            if base == glyph:
                return False
        return True

    def stream(self):
        out = bytearray()
        for table in self.tables:
            for glyph in table:
                out += glyph
        assert len(out) == STREAM_SIZE
        return bytes(out)


TABLE_TITLES = [
    'table 0: regular face (%s)' % REGULAR_FONT,
    'table 1: bold face derived from table 0',
    'table 2: pictograms (tools/fontgen/pictograms.txt), other codes as table 0',
    'table 3: second face (%s), codes it lacks as table 0' % SECOND_FONT,
]


def render_cpp(build):
    stream = build.stream()
    lines = []
    add = lines.append
    add('// Generated by tools/fontgen/make_font8x8.py; edit the generator or')
    add('// tools/fontgen/pictograms.txt and run it again instead of editing this file.')
    add('//')
    add('// The built-in "FONT8X8" font stream: four tables of 256 characters in')
    add('// IBM 866 (cp866) order, 8 bytes per character, top row first, most')
    add('// significant bit = leftmost dot, set bit = lit dot.  Character c of table t')
    add('// starts at t * 2048 + c * 8.')
    add('//')
    fallbacks = [name for name in build.regular_sources if name != REGULAR_FONT]
    add('//   table 0 (offset 0)     regular face from %s' % REGULAR_FONT)
    if fallbacks:
        add('//                          (characters it lacks from %s)' % ', '.join(fallbacks))
    add('//   table 1 (offset 2048)  bold face derived from table 0: every stroke grows')
    add('//                          one dot to the right (to the left for glyphs that')
    add('//                          already reach the right edge) without closing')
    add('//                          one-dot gaps; pseudo-graphics 0xB0..0xDF unchanged')
    add('//   table 2 (offset 4096)  %d pictograms drawn for this program' % len(build.pictograms))
    add('//                          (tools/fontgen/pictograms.txt); codes without a')
    add('//                          pictogram repeat table 0')
    add('//   table 3 (offset 6144)  second face from %s, an 8x8 VGA' % SECOND_FONT)
    add('//                          face that draws most letters differently; codes')
    add('//                          it lacks or draws wrongly repeat table 0')
    add('//')
    add('// Source fonts: %s and %s in /usr/share/consolefonts,'
        % (', '.join(build.regular_sources), SECOND_FONT))
    add('// from the Debian package %s %s.  Licence: public domain; the'
        % (FONT_PACKAGE, package_version()))
    add('// package\'s copyright file says "All console fonts are public domain by')
    add('// nature."  (Other parts of that package, such as its font conversion tools,')
    add('// are GPL-2+; nothing from them is used here.)  The bold rule and the')
    add('// pictograms are our own.')
    add('')
    add('#include "Font8x8Data.h"')
    add('')
    add('namespace banvero {')
    add('')
    add('const std::array<std::uint8_t, 8192> kBuiltinFont8x8 = {{')
    for table in range(4):
        add('    // %s' % TABLE_TITLES[table])
        for code in range(0, 256, 2):
            offset = table * TABLE_SIZE + code * 8
            chunk = stream[offset:offset + 16]
            text = ', '.join('0x%02X' % b for b in chunk)
            add('    %s,  // %d:%02X-%02X' % (text, table, code, code + 1))
    add('}};')
    add('')
    add('}  // namespace banvero')
    return '\n'.join(lines) + '\n'


# --------------------------------------------------------------------------
# ASCII art preview

def parse_show(spec):
    """'T:CODE', 'T:LO-HI' or 'T:all', codes in hex."""
    table_text, _, codes = spec.partition(':')
    table = int(table_text)
    if not 0 <= table <= 3:
        raise ValueError('table must be 0..3')
    if codes in ('', 'all'):
        return table, list(range(256))
    lo, _, hi = codes.partition('-')
    lo = int(lo, 16)
    hi = int(hi, 16) if hi else lo
    return table, list(range(lo, hi + 1))


def show(build, spec, per_line=8):
    table, codes = parse_show(spec)
    glyphs = build.tables[table]
    for start in range(0, len(codes), per_line):
        group = codes[start:start + per_line]
        heads = []
        for code in group:
            if table == 2 and code in build.pictograms:
                label = build.pictograms[code][0]
            else:
                label = describe(build.points[code])
            heads.append(('%02X %s' % (code, label))[:10].ljust(10))
        print(' '.join(heads))
        for row in range(8):
            print(' '.join(''.join('#' if glyphs[code][row] & (0x80 >> bit) else '.'
                                   for bit in range(8)).ljust(10) for code in group))
        print()


# --------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--pictograms', default=PICTOGRAMS)
    parser.add_argument('--output', default=OUTPUT)
    parser.add_argument('--check', action='store_true', help='build and report only')
    parser.add_argument('--show', action='append', default=[], metavar='T:CODES',
                        help='print glyphs as ASCII art, e.g. 0:41-5A or 2:all')
    args = parser.parse_args()

    build = Build(args.pictograms)
    for note in build.notes:
        print(note, file=sys.stderr)
    blank = [c for c in range(256) if not any(build.tables[0][c])]
    print('table 0: blank codes: %s' % ', '.join(
        '%02X (%s)' % (c, BLANK_BY_DESIGN.get(c, 'MISSING')) for c in blank), file=sys.stderr)
    changed = sum(1 for c in range(256) if build.tables[2][c] != build.tables[0][c])
    print('table 2: %d pictograms, %d differ from table 0' % (len(build.pictograms), changed),
          file=sys.stderr)

    for spec in args.show:
        show(build, spec)
    if args.show or args.check:
        return 0
    text = render_cpp(build)
    with open(args.output, 'w', encoding='ascii', newline='\n') as out:
        out.write(text)
    print('wrote %s (%d bytes)' % (os.path.relpath(args.output, ROOT), len(text)), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
