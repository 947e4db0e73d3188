#!/usr/bin/python3
"""Makes one of the game's files smaller for the page, keeping what the player gets.

    slim_asset.py png IN OUT      palette PNG (pngquant, then optipng) where no pixel
                                  differs to the eye, else the same pixels (optipng);
                                  then packed again by zopflipng, every pixel kept
    slim_asset.py music IN OUT    the music at 64 kbps mono (lame)
    slim_asset.py font IN OUT     the font cut down to printable ASCII (fontTools)
    slim_asset.py report OUT IN...  the reports of the files above, as one table

Each run writes OUT and OUT.txt, one line that says what was done and what it
measured: bytes before and after, the largest channel difference of an image,
loudness and spectrum against the original for the music, and for the font that
every character it keeps draws the same pixels as in the full font.

Runs on Debian's python3 (its numpy, PIL and fontTools: scripts/web installs them).
The same input gives the same bytes.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# A palette image is kept when no channel of a pixel (colour premultiplied by its
# alpha, as it is drawn over the street) moves by more than this ...
MAX_CHANNEL_DIFFERENCE = 24
# ... and no more than this share of the pixels moves by more than NOTICEABLE.
MAX_NOTICEABLE_SHARE = 0.001
NOTICEABLE = 8

# zopfli's passes over each PNG: five find nearly all it can save (1,100 bytes short of
# fifteen over the game's images) in about half the time.
ZOPFLI_ITERATIONS = 5

MUSIC_BITRATE_KBPS = 64
# What the game draws with its font: the score, the hints and the board's lines.
FONT_CHARACTERS = "".join(chr(c) for c in range(0x20, 0x7F))


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def drawn_pixels(path):
    """RGBA with the colour premultiplied by alpha: a transparent pixel's colour is moot."""
    rgba = np.asarray(Image.open(path).convert("RGBA")).astype(np.int32)
    alpha = rgba[..., 3:4]
    return np.concatenate([(rgba[..., :3] * alpha + 127) // 255, alpha], axis=2)


def image_difference(a_path, b_path):
    """(largest channel difference, share of pixels that differ by more than NOTICEABLE)."""
    a, b = drawn_pixels(a_path), drawn_pixels(b_path)
    if a.shape != b.shape:
        return 255, 1.0
    per_pixel = np.abs(a - b).max(axis=2)
    return int(per_pixel.max()), float((per_pixel > NOTICEABLE).mean())


def recompressed(path, work):
    """Packs a PNG again with zopfli's deflate, where that is smaller and every pixel,
    transparent ones too, stays exactly as it was; says what it saved."""
    packed = os.path.join(work, "zopfli.png")
    run("zopflipng", "-y", "--iterations=%d" % ZOPFLI_ITERATIONS, path, packed)
    before, after = os.path.getsize(path), os.path.getsize(packed)
    if after >= before:
        return ""
    same = np.array_equal(np.asarray(Image.open(path).convert("RGBA")), np.asarray(Image.open(packed).convert("RGBA")))
    if not same:
        return "; zopflipng changed pixels, not taken"
    os.replace(packed, path)
    return "; zopflipng %d -> %d" % (before, after)


def slim_png(source, out, work):
    run("optipng", "-quiet", "-o2", "-strip", "all", "-clobber", "-out", out, "--", source)
    kept = os.path.getsize(out)
    palette = os.path.join(work, "palette.png")
    quantised = subprocess.run(["pngquant", "--speed", "1", "--strip", "--output", palette, "--", source],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if quantised.returncode != 0:
        return "pngquant declined (%s); same pixels, %d bytes%s" % (quantised.returncode, kept, recompressed(out, work))
    run("optipng", "-quiet", "-o2", "-strip", "all", "--", palette)
    largest, share = image_difference(source, palette)
    measured = "largest channel difference %d, %.3f%% of pixels over %d" % (largest, 100 * share, NOTICEABLE)
    if largest > MAX_CHANNEL_DIFFERENCE or share > MAX_NOTICEABLE_SHARE:
        return "kept as it is (%s); %d bytes%s" % (measured, kept, recompressed(out, work))
    size = os.path.getsize(palette)
    if size >= kept:
        return "kept as it is (a palette is no smaller); %d bytes%s" % (kept, recompressed(out, work))
    os.replace(palette, out)
    return "palette: %d -> %d bytes, %s%s" % (kept, size, measured, recompressed(out, work))


def decoded(mp3, work, name):
    """The samples of an MP3 as floats in [-1, 1], and their rate."""
    wav = os.path.join(work, name + ".wav")
    run("lame", "--quiet", "--decode", mp3, wav)
    with wave.open(wav, "rb") as fh:
        rate, channels = fh.getframerate(), fh.getnchannels()
        samples = np.frombuffer(fh.readframes(fh.getnframes()), dtype="<i2").astype(np.float64)
    samples = samples.reshape(-1, channels).mean(axis=1) / 32768.0
    return samples, rate


def band_changes(before, after, rate, edges):
    """Per band between successive `edges` (Hz): its share of the original's energy, and
    how many dB the re-encoded piece has more (+) or less (-) in it."""
    spectra = [np.abs(np.fft.rfft(s)) ** 2 for s in (before, after)]
    frequencies = np.fft.rfftfreq(len(before), 1.0 / rate)
    total = spectra[0].sum()
    changes = []
    for lo, hi in zip(edges, edges[1:]):
        band = (frequencies >= lo) & (frequencies < hi)
        was, now = spectra[0][band].sum(), spectra[1][band].sum()
        changes.append((lo, hi, was / total, 10 * np.log10(max(now, 1e-12) / max(was, 1e-12))))
    return changes


def rms_db(samples):
    return 20 * np.log10(np.sqrt(np.mean(samples ** 2)))


def slim_music(source, out, work):
    original = os.path.join(work, "original.wav")
    run("lame", "--quiet", "--decode", source, original)
    before, rate = decoded(source, work, "before")

    def encode(scale):
        run("lame", "--quiet", "--noreplaygain", "--scale", "%.4f" % scale, "-m", "m",
            "-b", str(MUSIC_BITRATE_KBPS), "--cbr", original, out)
        after, _ = decoded(out, work, "after")
        return after[:len(before)]

    # Each MP3 encoding loses a little level (about 0.45 dB here): the second pass
    # scales by what the first lost, so the music plays as loud as before.
    after = encode(1.0)
    scale = 10 ** ((rms_db(before[:len(after)]) - rms_db(after)) / 20)
    after = encode(scale)
    before = before[:len(after)]
    peak = 20 * np.log10(max(np.abs(after).max(), 1e-12))
    edges = [0, 250, 1000, 4000, 8000, 12000, 16000, 18000, rate / 2]
    bands = ", ".join("%g-%g kHz (%.2f%% of it) %+.1f dB" % (lo / 1000, hi / 1000, 100 * share, change)
                      for lo, hi, share, change in band_changes(before, after, rate, edges))
    return ("%d kbps mono, scaled by %.3f: %d -> %d bytes; loudness %.2f -> %.2f dBFS RMS, peak %.2f dBFS; "
            "by band: %s" % (MUSIC_BITRATE_KBPS, scale, os.path.getsize(source), os.path.getsize(out),
                             rms_db(before), rms_db(after), peak, bands))


def text_pixels(font_path, size, text):
    font = ImageFont.truetype(font_path, size)
    left, top, right, bottom = font.getbbox(text)
    canvas = Image.new("L", (right - left + 2, bottom - top + 2))
    ImageDraw.Draw(canvas).text((1 - left, 1 - top), text, font=font, fill=255)
    return np.asarray(canvas)


def slim_font(source, out, work):
    # The font's licence (SIL OFL 1.1) names no Reserved Font Name, so a subset keeps its name.
    from fontTools import subset
    from fontTools.ttLib import TTFont
    if "CFF " not in TTFont(source):
        sys.exit("slim_asset.py: %s has no CFF outlines, the only ones the page's FreeType reads"
                 " (scripts/web-toolchain builds it with the CFF driver alone)" % source)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    font = subset.load_font(source, options)
    cutter = subset.Subsetter(options)
    cutter.populate(text=FONT_CHARACTERS)
    cutter.subset(font)
    subset.save_font(font, out, options)
    # Every character alone, and all of them in a line (kerning pairs), at sizes from the
    # smallest hint to the board's labels at a phone's density.
    checks = [c for c in FONT_CHARACTERS if c != " "] + [FONT_CHARACTERS]
    for size in (16, 24, 30, 35, 48, 72, 90, 105):
        for text in checks:
            if not np.array_equal(text_pixels(source, size, text), text_pixels(out, size, text)):
                sys.exit("slim_asset.py: the cut-down font draws %r at %d points differently" % (text, size))
    return ("printable ASCII (%d characters): %d -> %d bytes; each draws the same pixels as in the full font"
            % (len(FONT_CHARACTERS), os.path.getsize(source), os.path.getsize(out)))


def report(out, reports):
    lines = []
    for path in reports:
        with open(path, encoding="utf-8") as fh:
            lines.append(fh.read().rstrip("\n"))
    with open(out, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")


def main():
    kinds = {"png": slim_png, "music": slim_music, "font": slim_font}
    if len(sys.argv) >= 3 and sys.argv[1] == "report":
        report(sys.argv[2], sys.argv[3:])
        return
    if len(sys.argv) != 4 or sys.argv[1] not in kinds:
        sys.exit("usage: slim_asset.py png|music|font IN OUT, or slim_asset.py report OUT IN...")
    kind, source, out = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="slim-asset-") as work:
        try:
            said = kinds[kind](source, out, work)
        except subprocess.CalledProcessError as error:
            sys.exit("slim_asset.py: %s: %s failed: %s" % (source, error.cmd[0], error.stderr.decode(errors="replace")))
    with open(out + ".txt", "w", encoding="utf-8") as fh:
        fh.write("%s: %s\n" % (os.path.basename(source), said))


if __name__ == "__main__":
    main()
