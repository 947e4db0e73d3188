#!/usr/bin/python3
"""app/web/slim_asset.py on small fixtures: what it keeps and what it refuses.

The page's own build runs it on every asset; these cases are the ones the game's art
never takes: an image a palette would visibly change, a cut of the font that draws a
character differently, and a font the page could not read. Run by scripts/web-test
(Debian's python3, with the tools scripts/web installs).
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "app", "web"))
import slim_asset  # noqa: E402

SCRIPT = os.path.join(ROOT, "app", "web", "slim_asset.py")
FONT = os.path.join(ROOT, "assets", "COASBL_.TTF")


def pixels(path):
    return np.asarray(Image.open(path).convert("RGBA"))


class SlimPng(unittest.TestCase):
    def slim(self, rgba):
        source, out = os.path.join(self.dir, "in.png"), os.path.join(self.dir, "out.png")
        Image.fromarray(rgba).save(source)
        subprocess.run([sys.executable, SCRIPT, "png", source, out], check=True)
        with open(out + ".txt", encoding="utf-8") as fh:
            return pixels(source), pixels(out), fh.read()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="slim-asset-test-")
        self.dir = self.work.name

    def tearDown(self):
        self.work.cleanup()

    def test_cartoon_art_becomes_a_palette_within_the_limits(self):
        # Flat colours with smooth edges, over transparency, as the game's art is drawn.
        big = Image.new("RGBA", (512, 384), (0, 0, 0, 0))
        draw = ImageDraw.Draw(big)
        for i, colour in enumerate([(36, 26, 70), (255, 201, 60), (194, 79, 94), (58, 38, 100), (247, 244, 239)]):
            draw.ellipse((40 + 70 * i, 30 + 40 * i, 200 + 60 * i, 200 + 30 * i), fill=colour + (255,),
                         outline=(27, 22, 48, 255), width=20)
        art = np.asarray(big.resize((128, 96), Image.LANCZOS))
        before, after, said = self.slim(art)
        self.assertIn("palette:", said)
        premultiplied = [(p[..., :3].astype(int) * p[..., 3:4] + 127) // 255 for p in (before, after)]
        self.assertLessEqual(int(np.abs(premultiplied[0] - premultiplied[1]).max()), slim_asset.MAX_CHANNEL_DIFFERENCE)

    def test_an_image_a_palette_would_change_keeps_its_pixels(self):
        noise = np.random.default_rng(7).integers(0, 256, (64, 64, 4), dtype=np.uint8)
        noise[..., 3] = 255
        before, after, said = self.slim(noise)
        self.assertIn("kept as it is", said)
        self.assertTrue(np.array_equal(before, after))

    def test_a_repack_that_would_change_a_pixel_is_not_taken(self):
        # The last pass must keep every pixel; one that does not is left out, whatever it saves.
        noise = np.random.default_rng(7).integers(0, 256, (64, 64, 4), dtype=np.uint8)
        source, out = os.path.join(self.dir, "in.png"), os.path.join(self.dir, "out.png")
        Image.fromarray(noise).save(source)
        real = slim_asset.run

        def shrinking_repack(*command):
            if command[0] != "zopflipng":
                return real(*command)
            Image.new("RGBA", noise.shape[1::-1]).save(command[-1])  # small, and wrong

        slim_asset.run = shrinking_repack
        try:
            said = slim_asset.slim_png(source, out, self.dir)
        finally:
            slim_asset.run = real
        self.assertIn("zopflipng changed pixels, not taken", said)
        self.assertTrue(np.array_equal(pixels(source), pixels(out)))

    def test_transparent_pixels_colours_do_not_count(self):
        # Two colours under alpha 0 differ wholly but draw the same: nothing to hold on to.
        sheet = np.zeros((32, 32, 4), dtype=np.uint8)
        sheet[:, :16] = (255, 0, 0, 0)
        sheet[:, 16:] = (0, 255, 0, 0)
        a, b = os.path.join(self.dir, "a.png"), os.path.join(self.dir, "b.png")
        Image.fromarray(sheet).save(a)
        Image.fromarray(np.zeros_like(sheet)).save(b)
        self.assertEqual(slim_asset.image_difference(a, b), (0, 0.0))


class SlimFont(unittest.TestCase):
    def test_a_cut_that_draws_a_character_differently_stops_the_build(self):
        from fontTools import subset
        real = subset.Subsetter.populate
        subset.Subsetter.populate = lambda cutter, text: real(cutter, text=text.replace("W", ""))
        try:
            with tempfile.TemporaryDirectory(prefix="slim-font-test-") as work:
                with self.assertRaises(SystemExit) as stopped:
                    slim_asset.slim_font(FONT, os.path.join(work, "font.ttf"), work)
        finally:
            subset.Subsetter.populate = real
        self.assertIn("'W'", str(stopped.exception))

    def test_a_font_without_cff_outlines_stops_the_build(self):
        # The page's FreeType has the CFF driver only: a TrueType-outline font would not open.
        from fontTools.fontBuilder import FontBuilder
        from fontTools.pens.ttGlyphPen import TTGlyphPen
        pen = TTGlyphPen(None)
        pen.moveTo((0, 0)), pen.lineTo((0, 500)), pen.lineTo((400, 500)), pen.closePath()
        builder = FontBuilder(1000, isTTF=True)
        builder.setupGlyphOrder([".notdef", "A"])
        builder.setupCharacterMap({ord("A"): "A"})
        builder.setupGlyf({".notdef": pen.glyph(), "A": pen.glyph()})
        builder.setupHorizontalMetrics({".notdef": (500, 0), "A": (500, 0)})
        builder.setupHorizontalHeader(ascent=800, descent=-200)
        builder.setupNameTable({"familyName": "Box", "styleName": "Regular"})
        builder.setupOS2()
        builder.setupPost()
        with tempfile.TemporaryDirectory(prefix="slim-font-test-") as work:
            source = os.path.join(work, "box.ttf")
            builder.save(source)
            with self.assertRaises(SystemExit) as stopped:
                slim_asset.slim_font(source, os.path.join(work, "font.ttf"), work)
        self.assertIn("no CFF outlines", str(stopped.exception))


if __name__ == "__main__":
    unittest.main()
