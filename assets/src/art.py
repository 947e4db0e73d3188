#!/usr/bin/env python3
"""Vantrell art: writes one SVG per image into the folder given on the command line.

Everything is drawn from the shared parts below, so the cop's poses and the
robbers are one character each, seen from different sides.

Sprites that sit on the play field are laid out in design units of the
1024x768 screen (origin lower left, y up, a node's position is its centre).
`Canvas` turns a design point into an image pixel for an image of a given
size centred at a given design point, so the art can be drawn where the game
will show it.
"""
import math
import os
import sys

# ---------------------------------------------------------------- palette
INK = "#1b1630"        # outlines
BLUE = "#2f66d0"       # cop shirt
NAVY = "#1e3470"       # cop trousers, cap
GOLD = "#ffc93c"
SKIN = "#f2bf8e"
SKIN_SH = "#d99a6c"
WHITE = "#f7f4ef"
STRIPE = "#27232f"
CAPGREY = "#3b3546"
GUN = "#474b5c"
RED = "#e23b3b"
ORANGE = "#ff8c2a"
GREEN = "#3fbf5f"
PURPLE = "#3a2c5e"

FONT = "League Spartan"    # the same face ships as COASBL_.TTF

OUT = 5.0                  # outline width on screen, in pixels


def f(v):
    """Short, stable number formatting for the SVG text."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def pts(seq):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in seq)


class Canvas:
    """An image of w x h pixels that the game draws centred at design (cx, cy)."""

    def __init__(self, w, h, cx=None, cy=None):
        self.w, self.h = w, h
        self.cx = w / 2 if cx is None else cx
        self.cy = h / 2 if cy is None else cy
        self.parts = []
        self.defs = []

    def px(self, x, y):
        return (x - self.cx + self.w / 2, self.cy - y + self.h / 2)

    def add(self, s):
        self.parts.append(s)

    def svg(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d">' % (self.w, self.h, self.w, self.h))
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return head + defs + "".join(self.parts) + "</svg>\n"


# ------------------------------------------------------------ primitives
def path(d, fill, sw=OUT, stroke=INK, extra=""):
    return ('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" '
            'stroke-linejoin="round" stroke-linecap="round"%s/>' % (d, fill, stroke, f(sw), extra))


def poly(p, fill, sw=OUT, stroke=INK):
    return ('<polygon points="%s" fill="%s" stroke="%s" stroke-width="%s" '
            'stroke-linejoin="round"/>' % (pts(p), fill, stroke, f(sw)))


def circle(x, y, r, fill, sw=OUT, stroke=INK):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%s"/>' % (
        f(x), f(y), f(r), fill, stroke, f(sw))


def ellipse(x, y, rx, ry, fill, sw=OUT, stroke=INK):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" stroke="%s" '
            'stroke-width="%s"/>' % (f(x), f(y), f(rx), f(ry), fill, stroke, f(sw)))


def rect(x, y, w, h, fill, sw=OUT, rx=0, stroke=INK, extra=""):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" '
            'stroke-width="%s"%s/>' % (f(x), f(y), f(w), f(h), f(rx), fill, stroke, f(sw), extra))


def limb(a, b, width, fill, sw, stripes=False):
    """A thick rounded limb from a to b: outline stroke under a colour stroke."""
    d = "M%s %s L%s %s" % (f(a[0]), f(a[1]), f(b[0]), f(b[1]))
    band = ""
    if stripes:   # the robber's sleeve: dashes across the arm read as stripes
        band = ('<path d="%s" stroke="%s" stroke-width="%s" stroke-dasharray="9 9" '
                'fill="none"/>' % (d, STRIPE, f(width)))
    return ('<path d="%s" stroke="%s" stroke-width="%s" stroke-linecap="round" fill="none"/>'
            '<path d="%s" stroke="%s" stroke-width="%s" stroke-linecap="round" fill="none"/>'
            % (d, INK, f(width + 2 * sw), d, fill, f(width))) + band


def text(x, y, s, size, fill, sw=OUT, anchor="middle", stroke=INK, weight=900, extra=""):
    """Outlined text: the stroke is painted under the fill."""
    return ('<text x="%s" y="%s" font-family="%s" font-weight="%d" font-size="%s" '
            'text-anchor="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
            'paint-order="stroke"%s>%s</text>' % (f(x), f(y), FONT, weight, f(size), anchor, fill,
                                                 stroke, f(sw), extra, s))


def star(cx, cy, r_out, r_in, n=5, rot=-90):
    p = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        p.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return p


def unit(dx, dy):
    n = math.hypot(dx, dy)
    return dx / n, dy / n


# ------------------------------------------------------------ characters
#
# A character is drawn in its own units: origin between the feet, y down,
# scale 1 is the cop on the play field (about 440 units from sole to cap).
#
#   shoulders at y -322, hips -180, head centre -372 (r 42), cap top -432.
#
SHOULDER_Y = -318
HEAD_Y = -372
HEAD_R = 42


class Look:
    def __init__(self, kind):
        self.kind = kind
        cop = kind == "cop"
        self.shirt = BLUE if cop else WHITE
        self.legs = NAVY if cop else STRIPE
        self.sleeve = BLUE if cop else WHITE


def striped(clip_id, shape, stripe_h=18):
    """Horizontal robber stripes clipped to `shape` (an SVG element without outline)."""
    bands = "".join('<rect x="-200" y="%d" width="400" height="%d" fill="%s"/>' % (
        y, stripe_h // 2 + 1, STRIPE) for y in range(-460, 40, stripe_h))
    return ('<clipPath id="%s">%s</clipPath><g clip-path="url(#%s)">%s</g>' % (
        clip_id, shape, clip_id, bands))


def gun(grip, d, length, sw, side_view=True):
    """A pistol held at `grip`, barrel along unit vector d; returns (svg, muzzle)."""
    mx, my = grip[0] + d[0] * length, grip[1] + d[1] * length
    nx, ny = -d[1], d[0]
    if ny > 0:          # keep the handle pointing down the screen
        nx, ny = -nx, -ny
    t = length * 0.22   # half thickness of the slide
    back = (grip[0] - d[0] * length * 0.18, grip[1] - d[1] * length * 0.18)
    slide = [(back[0] + nx * t, back[1] + ny * t), (mx + nx * t, my + ny * t),
             (mx - nx * t, my - ny * t), (back[0] - nx * t, back[1] - ny * t)]
    h0 = (grip[0] - nx * t * 0.6, grip[1] - ny * t * 0.6)
    handle = [(h0[0] - d[0] * t * 0.6, h0[1] - d[1] * t * 0.6),
              (h0[0] + d[0] * t * 0.9, h0[1] + d[1] * t * 0.9),
              (h0[0] + d[0] * t * 0.5 - nx * t * 2.2, h0[1] + d[1] * t * 0.5 - ny * t * 2.2),
              (h0[0] - d[0] * t * 1.1 - nx * t * 2.0, h0[1] - d[1] * t * 1.1 - ny * t * 2.0)]
    s = poly(handle, "#2b2d38", sw) + poly(slide, GUN, sw)
    return s, (mx, my)


def gun_front(c, size, sw):
    """A pistol pointing at the viewer: the muzzle face with its hole."""
    x, y = c
    return (rect(x - size, y - size * 0.9, size * 2, size * 1.8, GUN, sw, rx=size * 0.35) +
            circle(x, y - size * 0.1, size * 0.45, "#0d0b16", sw * 0.6))


def head(look, view, sw, cid, tilt=0.0):
    """Head and hat. view: front, back, right (profile facing +x)."""
    hy = HEAD_Y
    out = []
    cop = look.kind == "cop"
    if view == "back":
        out.append(circle(0, hy, HEAD_R, SKIN, sw))
        hair = "#4a2e22" if cop else "#2b2230"
        out.append(path("M%s %s A%s %s 0 0 0 %s %s Z" % (f(-HEAD_R + 2), f(hy - 6), f(HEAD_R - 2),
                                                         f(HEAD_R - 2), f(HEAD_R - 2), f(hy - 6)),
                        hair, 0))
        out.append(circle(0, hy, HEAD_R, "none", sw))
        out.append(ellipse(-HEAD_R, hy + 2, 8, 12, SKIN, sw))
        out.append(ellipse(HEAD_R, hy + 2, 8, 12, SKIN, sw))
        if not cop:   # the knot of the mask
            out.append(rect(-HEAD_R - 2, hy - 14, 2 * HEAD_R + 4, 14, STRIPE, sw * 0.8))
            out.append(poly([(0, hy - 8), (14, hy + 14), (-2, hy + 10)], STRIPE, sw * 0.6))
            out.append(poly([(0, hy - 8), (-16, hy + 12), (-4, hy + 10)], STRIPE, sw * 0.6))
    elif view == "front":
        out.append(ellipse(-HEAD_R + 2, hy + 4, 9, 13, SKIN, sw))
        out.append(ellipse(HEAD_R - 2, hy + 4, 9, 13, SKIN, sw))
        out.append(circle(0, hy, HEAD_R, SKIN, sw))
        if cop:   # aviator glasses
            for sx in (-1, 1):
                out.append(path("M%s %s q%s 0 %s 4 q-2 16 %s 16 q-16 0 %s -18 Z" % (
                    f(sx * 3), f(hy - 6), f(sx * 18), f(sx * 30), f(-sx * 16), f(-sx * 14)),
                    "#20243a", sw * 0.6))
            out.append(path("M-14 %s h28" % f(hy - 4), "none", sw * 0.6))
            out.append(path("M-12 %s q12 9 24 0" % f(hy + 22), "none", sw * 0.7))
        else:     # stubble, eye mask
            out.append(path("M%s %s A%s %s 0 0 0 %s %s Z" % (f(-HEAD_R + 6), f(hy + 12),
                                                             f(HEAD_R - 6), f(HEAD_R - 6),
                                                             f(HEAD_R - 6), f(hy + 12)),
                            "#c9a890", 0))
            out.append(circle(0, hy, HEAD_R, "none", sw))
            out.append(rect(-HEAD_R - 3, hy - 16, 2 * HEAD_R + 6, 22, STRIPE, sw * 0.7, rx=8))
            for sx in (-1, 1):
                out.append(ellipse(sx * 16, hy - 5, 8, 6, WHITE, 0))
                out.append(circle(sx * 14, hy - 4, 3.5, INK, 0))
            out.append(path("M-10 %s q10 -6 20 0" % f(hy + 24), "none", sw * 0.7))
    else:  # profile facing +x
        out.append(circle(0, hy, HEAD_R, SKIN, sw))
        out.append(path("M%s %s q14 6 2 16" % (f(HEAD_R - 4), f(hy - 2)), SKIN, sw * 0.8))
        out.append(ellipse(-10, hy + 4, 7, 10, SKIN, sw * 0.6))
        out.append(path("M-12 %s q4 -4 5 2" % f(hy + 4), "none", sw * 0.4))
        if cop:
            out.append(path("M%s %s h%s q2 16 -14 16 q-10 0 -12 -14 Z" % (
                f(HEAD_R - 30), f(hy - 8), f(32)), "#20243a", sw * 0.6))
            out.append(path("M%s %s h-26" % (f(HEAD_R - 28), f(hy - 6)), "none", sw * 0.6))
            out.append(path("M%s %s q-6 5 -12 3" % (f(HEAD_R - 4), f(hy + 22)), "none", sw * 0.6))
        else:
            out.append(path("M%s %s A%s %s 0 0 1 %s %s Z" % (f(HEAD_R - 8), f(hy + 8),
                                                             f(HEAD_R - 4), f(HEAD_R - 4),
                                                             f(-10), f(hy + 34)),
                            "#c9a890", 0))
            out.append(circle(0, hy, HEAD_R, "none", sw))
            out.append(rect(-HEAD_R - 2, hy - 18, 2 * HEAD_R + 6, 22, STRIPE, sw * 0.7, rx=8))
            out.append(ellipse(HEAD_R - 16, hy - 7, 8, 6, WHITE, 0))
            out.append(circle(HEAD_R - 12, hy - 6, 3.5, INK, 0))
            out.append(path("M%s %s q-6 -3 -12 0" % (f(HEAD_R - 6), f(hy + 24)), "none", sw * 0.6))
    # hats
    top = hy - HEAD_R
    if cop:
        if view == "right":
            out.append(path("M-40 %s L-30 %s L44 %s L40 %s Z" % (f(top + 18), f(top - 16),
                                                                f(top - 16), f(top + 18)), NAVY, sw))
            out.append(rect(-38, top + 6, 76, 12, "#14224a", sw * 0.7))
            out.append(path("M30 %s q26 0 34 10 l-36 0 Z" % f(top + 12), "#14224a", sw * 0.8))
            out.append(poly(star(10, top - 2, 8, 3.5), GOLD, sw * 0.5))
        else:
            out.append(path("M-48 %s L-38 %s L38 %s L48 %s Z" % (f(top - 14), f(top + 16),
                                                                f(top + 16), f(top - 14)), NAVY, sw))
            out.append(rect(-40, top + 6, 80, 12, "#14224a", sw * 0.7))
            if view == "front":
                out.append(path("M-38 %s q38 18 76 0 l0 4 q-38 14 -76 0 Z" % f(top + 16),
                                "#14224a", sw * 0.8))
                out.append(poly(star(0, top - 1, 10, 4.5), GOLD, sw * 0.5))
    else:
        if view == "right":
            out.append(path("M%s %s A%s %s 0 0 1 %s %s Z" % (f(-HEAD_R - 2), f(top + 22),
                                                             f(HEAD_R + 2), f(HEAD_R - 12),
                                                             f(HEAD_R + 2), f(top + 22)),
                            CAPGREY, sw))
            out.append(path("M%s %s q22 -2 34 8 l-34 2 Z" % (f(HEAD_R - 6), f(top + 20)), CAPGREY, sw))
        else:
            out.append(path("M%s %s A%s %s 0 0 1 %s %s Z" % (f(-HEAD_R - 2), f(top + 22),
                                                             f(HEAD_R + 2), f(HEAD_R - 12),
                                                             f(HEAD_R + 2), f(top + 22)),
                            CAPGREY, sw))
            if view == "front":
                out.append(path("M%s %s q%s 14 %s 0 Z" % (f(-HEAD_R), f(top + 20), f(HEAD_R),
                                                           f(2 * HEAD_R)), "#2a2533", sw))
        out.append(circle(0, top - 8, 6, CAPGREY, sw * 0.7))
    return "".join(out)


def torso(look, view, sw, cid):
    """Trunk with shirt, belt and badge or stripes."""
    half_sh = 48 if view in ("front", "back") else 40
    half_hip = 40 if view in ("front", "back") else 34
    y0, y1 = SHOULDER_Y - 6, -176
    shape = "M%s %s Q%s %s %s %s L%s %s L%s %s L%s %s Q%s %s %s %s Z" % (
        f(-half_sh + 10), f(y0), f(-half_sh), f(y0), f(-half_sh), f(y0 + 16),
        f(-half_hip), f(y1), f(half_hip), f(y1), f(half_sh), f(y0 + 16),
        f(half_sh), f(y0), f(half_sh - 10), f(y0))
    out = []
    if look.kind == "cop":
        out.append(path(shape, BLUE, sw))
        if view == "front":
            out.append(poly([(-14, y0), (0, y0 + 20), (14, y0)], "#dfe8ff", sw * 0.6))
            out.append(poly([(-5, y0 + 16), (5, y0 + 16), (8, y0 + 70), (0, y0 + 80), (-8, y0 + 70)],
                            NAVY, sw * 0.6))
            out.append(poly(star(-24, y0 + 40, 13, 6), GOLD, sw * 0.6))
            out.append(rect(12, y0 + 30, 22, 16, "#2957b8", sw * 0.5, rx=3))
        elif view == "back":
            out.append(path("M0 %s V%s" % (f(y0 + 10), f(y1 - 18)), "none", sw * 0.5))
        else:
            out.append(poly(star(18, y0 + 40, 12, 5.5), GOLD, sw * 0.6))
        out.append(rect(-half_hip - 2, y1 - 16, 2 * half_hip + 4, 16, "#201c28", sw * 0.7))
        if view != "back":
            out.append(rect(-8, y1 - 16, 16, 16, GOLD, sw * 0.5, rx=2))
    else:
        out.append(path(shape, WHITE, 0))
        out.append(striped(cid + "t", '<path d="%s"/>' % shape))
        out.append(path(shape, "none", sw))
        out.append(rect(-half_hip - 2, y1 - 14, 2 * half_hip + 4, 14, "#5a3a24", sw * 0.7))
    return "".join(out)


def legs(look, view, sw):
    out = []
    col = NAVY if look.kind == "cop" else "#3c3a4c"
    for sx in (-1, 1):
        x0 = sx * 4 if sx > 0 else -36
        out.append(rect(x0, -182, 32, 172, col, sw, rx=8))
    shoe = "#15121d"
    if view == "right":
        out.append(path("M-30 -14 h40 q20 0 22 14 h-62 Z", shoe, sw))
        out.append(path("M2 -14 h40 q20 0 22 14 h-62 Z", shoe, sw))
    else:
        out.append(ellipse(-20, -6, 24, 11, shoe, sw))
        out.append(ellipse(20, -6, 24, 11, shoe, sw))
    return "".join(out)


def hand(p, sw, glove=False):
    return circle(p[0], p[1], 13, "#2b2733" if glove else SKIN, sw)


def shoulder(view, side):
    """Shoulder joint for side = -1 (screen left) or +1."""
    if view in ("front", "back"):
        return (side * 40, SHOULDER_Y + 8)
    return (side * 14, SHOULDER_Y + 8)


def figure(look, view, aim=None, two_hands=True, arms_up=None, idle=False,
           cut=None, cid="c", gun_len=46, scale=1.0, pivot=None):
    """The whole character in its own units. Returns (svg, muzzle or None).

    aim: muzzle point in character units (the gun is drawn so its muzzle is there),
    view: front, back, right (left views are the right view mirrored by the caller),
    cut: hide everything below this y (the character stands behind cover),
    """
    sw = OUT / scale     # outlines keep their width on screen
    arm_w = 24
    body = []
    over = []        # drawn over the cut line too (arms, gun)
    muzzle = None
    body.append(legs(look, view, sw))
    sleeve = look.sleeve
    glove = look.kind != "cop"
    if aim is not None and view != "front_gun":
        pivot = pivot or (0, SHOULDER_Y + 8)
        d = unit(aim[0] - pivot[0], aim[1] - pivot[1])
        grip = (aim[0] - d[0] * gun_len, aim[1] - d[1] * gun_len)
        g, muzzle = gun(grip, d, gun_len, sw)
        shoulders = [shoulder(view, -1), shoulder(view, 1)] if two_hands else [shoulder(view, 1)]
        if not two_hands and d[0] < 0:
            shoulders = [shoulder(view, -1)]
        if not two_hands and pivot[0] != 0:
            shoulders = [pivot]
        # the far arm first, then the body, then the near arm over it
        far = [s for s in shoulders if s[0] * d[0] < 0 or len(shoulders) == 1]
        near = [s for s in shoulders if s not in far]
        back_arms = "".join(limb(s, grip, arm_w, sleeve, sw, glove) for s in far)
        front_arms = "".join(limb(s, grip, arm_w, sleeve, sw, glove) for s in near)
        if view == "back":
            body.append(torso(look, view, sw, cid))
            body.append(head(look, view, sw, cid))
            over.append(back_arms + front_arms + hand(grip, sw, glove) + g)
        else:
            body.append(back_arms)
            body.append(torso(look, view, sw, cid))
            body.append(head(look, view, sw, cid))
            over.append(front_arms + g + hand(grip, sw, glove))
    elif view == "front_gun":
        pass
    else:
        body.append(torso(look, view, sw, cid))
        body.append(head(look, view, sw, cid))
    g = "".join(body)
    if cut is not None:
        body_svg = ('<clipPath id="%s"><rect x="-400" y="-900" width="800" height="%s"/></clipPath>'
                    '<g clip-path="url(#%s)">%s</g>' % (cid + "cut", f(900 + cut), cid + "cut", g))
        # a clean edge where the cover hides the rest
        body_svg += path("M-60 %s H60" % f(cut), "none", 0)
    else:
        body_svg = g
    return body_svg + "".join(over), muzzle


def place(svg, at, s, mirror=False):
    """Put a character (origin at its feet) at pixel `at`, scaled by s."""
    sx = -s if mirror else s
    return '<g transform="translate(%s %s) scale(%s %s)">%s</g>' % (
        f(at[0]), f(at[1]), f(sx), f(s), svg)


def scaled_look(kind, s):
    return Look(kind)


# -------------------------------------------------------------- the cop
COP_CANVAS = (420, 680)
COP_CENTRE = (512, 281)
COP_FEET = (512, 150)
FLASH = {   # muzzle points of the eight directions, design units
    "Top": (529, 612), "Down": (493, 498), "Left": (331, 487), "Left_up": (348, 573),
    "Left_down": (324, 399), "Right": (694, 487), "Right_up": (674, 574),
    "Right_down": (700, 397),
}
POSE_FILE = {"Top": "Top.png", "Down": "Front.png", "Left": "Left.png", "Left_up": "Left_Up.png",
             "Left_down": "Left_Down.png", "Right": "Right.png", "Right_up": "Right_Up.png",
             "Right_down": "Right_down.png"}
FIRE_FILE = {"Top": "Fire_Up.png", "Down": "Fire_Front.png", "Left": "Fire_Left.png",
             "Left_up": "Fire_Left-Up.png", "Left_down": "Fire_Left-Down.png",
             "Right": "Fire_Right.png", "Right_up": "Fire_Right_up.png",
             "Right_down": "Fire_Right_down.png"}


def cop_local(p):
    """Design point -> cop character units (feet origin, y down)."""
    return (p[0] - COP_FEET[0], -(p[1] - COP_FEET[1]))


def cop_pose(direction):
    c = Canvas(*COP_CANVAS, *COP_CENTRE)
    look = Look("cop")
    feet = c.px(*COP_FEET)
    if direction is None:      # idle: gun held low at his side
        svg, _ = figure(look, "front", aim=(44 + 60, SHOULDER_Y + 150), two_hands=False,
                        cid="idle")
        c.add(place(svg, feet, 1.0))
        return c
    m = cop_local(FLASH[direction])
    if direction == "Down":
        svg, _ = figure(look, "front", cid="down")
        c.add(place(svg, feet, 1.0))
        # both arms forward to the gun held out at the viewer
        mx, my = m
        arms = (limb((-40, SHOULDER_Y + 8), (mx - 4, my + 22), 26, BLUE, OUT) +
                limb((40, SHOULDER_Y + 8), (mx + 4, my + 22), 26, BLUE, OUT) +
                hand((mx - 10, my + 24), OUT) + hand((mx + 10, my + 24), OUT) +
                gun_front((mx, my), 17, OUT))
        c.add(place(arms, feet, 1.0))
        return c
    if direction == "Top":
        svg, _ = figure(look, "back", cid="top")
        c.add(place(svg, feet, 1.0))
        mx, my = m
        grip = (mx - 2, my + 34)
        g, _ = gun(grip, unit(mx - grip[0], my - grip[1]), 34, OUT)
        arms = (limb((-40, SHOULDER_Y + 8), (grip[0] - 6, grip[1] + 6), 24, BLUE, OUT) +
                limb((40, SHOULDER_Y + 8), (grip[0] + 6, grip[1] + 6), 24, BLUE, OUT) +
                g + hand(grip, OUT))
        c.add(place(arms, feet, 1.0))
        return c
    mirror = direction.startswith("Left")
    if mirror:
        m = (-m[0], m[1])
    svg, _ = figure(look, "right", aim=m, cid=direction.lower())
    c.add(place(svg, feet, 1.0, mirror))
    return c


# ---------------------------------------------------------- the robbers
KILLER_FILE = {"Top": "Top_Killer.png", "Down": "Front_Killer.png", "Left": "Left_Killer.png",
               "Left_up": "Left_Top_Killer.png", "Left_down": "Left_Down_Killer.png",
               "Right": "Right_Killer.png", "Right_up": "Right_Top_Killer.png",
               "Right_down": "Right_Down_Killer.png"}
STOP = {"Top": (551, 650), "Down": (543, 160), "Left": (174, 423), "Left_up": (183, 609),
        "Left_down": (188, 192), "Right": (855, 445), "Right_up": (867, 626),
        "Right_down": (867, 172)}
ZONE = {"Top": (545, 650), "Down": (535, 125), "Left": (136, 414), "Left_up": (140, 650),
        "Left_down": (140, 120), "Right": (900, 425), "Right_up": (880, 650),
        "Right_down": (880, 135)}
# Robber image sizes: they are the touch zones too (x0.6 in play, x0.7 / x0.9 before
# the first robber).  Chosen so the zones cover the robber and never touch each other.
KILLER_SIZE = {"Top": (260, 284), "Down": (280, 150), "Left": (240, 320), "Left_up": (240, 300),
               "Left_down": (240, 437), "Right": (240, 316), "Right_up": (240, 320),
               "Right_down": (240, 400)}
# How each robber is posed: feet position (design), scale, view, cover line (design y).
#   view "right" faces +x, "left" is the same mirrored.
COP_CHEST = (512, 430)
ROBBER = {
    #             feet x, scale, view,    cover line y (None: full figure, feet at y)
    "Top":        (548, 0.50, "front", 590),
    "Down":       (596, 0.42, "back", 85, -262),   # head and shoulders over the barrier, right
                                                   # of the cop's shoes
    "Left":       (116, 0.42, "right", None, 318),
    "Left_up":    (126, 0.50, "right", 560),
    "Left_down":  (132, 0.53, "right", 100),
    "Right":      (908, 0.42, "left", None, 331),
    "Right_up":   (892, 0.50, "left", 575),
    "Right_down": (890, 0.53, "left", 105),
}
CUT_LOCAL = -172    # the cover hides a waist-up robber from his hips down


def robber_in(c, direction, stop):
    """Draw the robber of `direction` into canvas c, the canvas being centred at `stop`."""
    spec = ROBBER[direction]
    fx, s, view = spec[0], spec[1], spec[2]
    look = Look("robber")
    if spec[3] is None:
        feet_y = spec[4]
        cut_local = None
    else:
        cut_local = spec[4] if len(spec) > 4 else CUT_LOCAL
        feet_y = spec[3] + cut_local * s
    feet = c.px(fx, feet_y)
    mirror = view == "left"
    v = "right" if mirror else view
    # aim at the cop's chest: direction in character units
    sh = (fx, feet_y - (SHOULDER_Y + 8) * s)
    dx, dy = COP_CHEST[0] - sh[0], -(COP_CHEST[1] - sh[1])
    if mirror:
        dx = -dx
    d = unit(dx, dy)
    reach = 150
    pivot = (6, SHOULDER_Y + 8)
    if v == "front":        # on the roof: the gun goes out over the parapet, down at the cop
        d = unit(-0.75, 0.66)
        pivot = (-40, SHOULDER_Y + 10)
        reach = 140
    elif v == "back":       # behind the barrier: the gun held up, clear of the cop's shoes
        pivot = (34, SHOULDER_Y + 10)
        d = unit(0.3, -0.95)
        reach = 100
    aim = (pivot[0] + d[0] * reach, pivot[1] + d[1] * reach)
    svg, _ = figure(look, v, aim=aim, two_hands=False, cut=cut_local, cid="k" + direction.lower(),
                    scale=s, pivot=pivot)
    c.add(place(svg, feet, s, mirror))


def killer(direction):
    w, h = KILLER_SIZE[direction]
    c = Canvas(w, h, *STOP[direction])
    robber_in(c, direction, STOP[direction])
    return c


# ---------------------------------------------------------------- flashes
def flash(direction, size=96):
    c = Canvas(size, size)
    cx = cy = size / 2
    # the burst points along the shot; the left flash is also used on the menu,
    # facing the other way, so it is symmetric left to right
    ang = {"Top": -90, "Down": 90, "Left": 180, "Left_up": 210, "Left_down": 150,
           "Right": 0, "Right_up": -30, "Right_down": 30}[direction]
    sym = direction in ("Left", "Down", "Top")
    out = []
    for r_out, r_in, col in ((44, 20, ORANGE), (32, 14, GOLD), (16, 8, "#fff6c9")):
        p = []
        n = 8
        for i in range(2 * n):
            a = math.radians(i * 180 / n + ang)
            r = r_out if i % 2 == 0 else r_in
            # stretch along the shot
            k = abs(math.cos(a - math.radians(ang)))
            if not sym:
                k = max(0.0, math.cos(a - math.radians(ang)))
            r = r * (0.62 + 0.38 * k)
            p.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        out.append(poly(p, col, 3.5 if col == ORANGE else 0))
    c.add("".join(out))
    return c


# ---------------------------------------------------------------- backgrounds
def sky(c, bands):
    y = 0
    for h, col in bands:
        c.add('<rect x="0" y="%d" width="%d" height="%d" fill="%s"/>' % (y, c.w, h + 1, col))
        y += h


def building(c, x0, x1, top_y, bottom_y, col, win_col="#ffcf6b", dark="#2a2046",
             cols=3, rows=3, win_w=36, win_h=44, lit=(), skip=()):
    """A facade between design x0..x1 and y bottom..top, windows in a grid."""
    X0, Y0 = c.px(x0, top_y)
    X1, Y1 = c.px(x1, bottom_y)
    c.add(rect(X0, Y0, X1 - X0, Y1 - Y0, col, OUT))
    c.add(rect(X0 - 6, Y0 - 12, X1 - X0 + 12, 14, dark, OUT))
    gx = (X1 - X0) / cols
    gy = (Y1 - Y0 - 30) / rows
    for r in range(rows):
        for k in range(cols):
            if (r, k) in skip:
                continue
            wx = X0 + gx * (k + 0.5) - win_w / 2
            wy = Y0 + 24 + gy * r
            fill = win_col if (r, k) in lit else "#3d3466"
            c.add(rect(wx, wy, win_w, win_h, fill, 3.5, rx=3))


def play_bg():
    c = Canvas(1024, 768, 512, 384)
    sky(c, [(90, "#2b1f4f"), (70, "#43296a"), (60, "#65306f"), (55, "#8e3a6c"),
            (50, "#c24f5e"), (500, "#e8784f")])
    # a low sun and far skyline
    c.add(circle(760, 250, 70, "#ffb65c", 0))
    far = [(0, 300), (0, 170), (60, 170), (60, 120), (130, 120), (130, 190), (190, 190),
           (190, 90), (250, 90), (250, 150), (330, 150), (330, 60), (400, 60), (400, 140),
           (640, 140), (640, 80), (700, 80), (700, 150), (780, 150), (780, 110), (860, 110),
           (860, 170), (940, 170), (940, 100), (1024, 100), (1024, 300)]
    c.add(poly(far, "#4b2f63", 0))
    # the centre building with its rooftop parapet (Top robber: cover line 590)
    X0, Y0 = c.px(400, 590)
    X1, Y1 = c.px(690, 330)
    c.add(rect(X0, Y0, X1 - X0, Y1 - Y0, "#5c4a86", OUT))
    c.add(rect(X0 - 10, Y0 - 2, X1 - X0 + 20, 28, "#3d3066", OUT))    # parapet
    for k in range(5):
        c.add(rect(X0 + 18 + k * 56, Y0 + 40, 34, 50, "#3d3466" if k % 2 else "#ffcf6b", 3.5, rx=3))
    # water tank on the roof
    c.add(rect(X0 + 200, Y0 - 70, 60, 56, "#6b4a3a", OUT, rx=6))
    c.add(path("M%s %s l30 -22 l30 22 Z" % (f(X0 + 200), f(Y0 - 70)), "#4c3328", OUT))
    c.add(rect(X0 + 40, Y0 - 40, 8, 40, "#2a2046", 3))
    # left building: upper window (Left_up, sill at 560) and an alley mouth (Left, floor 318)
    c.add(rect(-10, c.px(0, 740)[1], 300, c.px(0, 330)[1] - c.px(0, 740)[1], "#6a4f8a", OUT))
    c.add(rect(-10, c.px(0, 740)[1] - 12, 312, 16, "#3d3066", OUT))
    # right building
    c.add(rect(734, c.px(0, 755)[1], 300, c.px(0, 330)[1] - c.px(0, 755)[1], "#6a4f8a", OUT))
    c.add(rect(722, c.px(0, 755)[1] - 12, 312, 16, "#3d3066", OUT))
    # bricks hint
    for (bx, by) in [(30, 470), (230, 520), (250, 380), (760, 500), (990, 520), (770, 380),
                     (40, 700), (960, 720)]:
        X, Y = c.px(bx, by)
        c.add(rect(X, Y, 34, 12, "#5a4078", 0))
        c.add(rect(X + 18, Y + 16, 34, 12, "#5a4078", 0))

    def window(x0, x1, sill, top, lit=True):
        X0, Y0 = c.px(x0, top)
        X1, Y1 = c.px(x1, sill)
        c.add(rect(X0, Y0, X1 - X0, Y1 - Y0, "#ffcf6b" if lit else "#3d3466", OUT))
        c.add(rect(X0 + 6, Y0 + 6, X1 - X0 - 12, (Y1 - Y0) * 0.35, "#ffe39e", 0))
        c.add(path("M%s %s q%s 40 %s 70" % (f(X0), f(Y0), f((X1 - X0) * 0.25),
                                             f((X1 - X0) * 0.1)), "#c8413d", 3.5))
        c.add(path("M%s %s q%s 40 %s 70" % (f(X1), f(Y0), f(-(X1 - X0) * 0.25),
                                             f(-(X1 - X0) * 0.1)), "#c8413d", 3.5))
        c.add(rect(X0 - 12, Y1 - 4, X1 - X0 + 24, 16, "#8d7aa8", OUT))      # sill
        c.add(rect(X0 - 4, Y1 + 12, X1 - X0 + 8, 34, "#4f3a6e", OUT))        # planter
        for k in range(4):
            c.add(circle(X0 + 10 + k * (X1 - X0 - 20) / 3, Y1 + 10, 9, GREEN, 3))

    window(60, 210, 560, 712)
    window(808, 958, 575, 726)
    # small dark windows elsewhere on the side buildings
    for (x, y) in [(250, 690), (250, 600), (30, 260 + 490), (760, 690), (760, 610)]:
        X, Y = c.px(x, y)
        c.add(rect(X - 16, Y - 22, 32, 44, "#3d3466", 3.5, rx=3))

    def alley(x0, x1, floor, top):
        X0, Y0 = c.px(x0, top)
        X1, Y1 = c.px(x1, floor - 12)
        c.add(path("M%s %s V%s Q%s %s %s %s V%s Z" % (f(X0), f(Y1), f(Y0 + 30), f((X0 + X1) / 2),
                                                       f(Y0 - 30), f(X1), f(Y0 + 30), f(Y1)),
                   "#231a3c", OUT))
        # the far end of the alley glows
        c.add(rect((X0 + X1) / 2 - 18, Y0 + 40, 36, Y1 - Y0 - 60, "#3a2d5c", 0))
        c.add(circle((X0 + X1) / 2, Y0 + 60, 10, "#ffcf6b", 0))

    alley(50, 220, 318, 530)
    alley(820, 990, 331, 540)
    # sidewalk and street (the cop stands at y 150)
    Xs, Ys = c.px(0, 335)
    c.add(rect(-10, Ys, 1044, 40, "#8c86a6", OUT))
    c.add(rect(-10, Ys + 40, 1044, 14, "#5d5877", OUT))
    c.add(rect(-10, Ys + 54, 1044, 768 - Ys - 54 + 10, "#3b3652", 0))
    for k in range(6):
        X, Y = c.px(40 + k * 190, 230)
        c.add(rect(X, Y, 90, 10, "#d9d1a6", 0, rx=4))
    # street lamps
    for lx in (330, 700):
        X, Y = c.px(lx, 335)
        c.add(rect(X - 5, Y - 230, 10, 230, "#2a2046", 3))
        c.add(path("M%s %s q0 -20 26 -20" % (f(X), f(Y - 230)), "none", 8, "#2a2046"))
        c.add(circle(X + 30, Y - 248, 12, "#fff2b0", 3.5))
        c.add('<circle cx="%s" cy="%s" r="40" fill="#fff2b0" opacity="0.18"/>' % (
            f(X + 30), f(Y - 248)))
    # cars low left and right (Left_down cover line 100, Right_down 105)
    def car(x0, x1, top, flip):
        X0, Yt = c.px(x0, top)
        X1, Yb = c.px(x1, -10)
        w = X1 - X0
        body = ("#ffd45c" if not flip else "#3f8ed8")
        c.add(path("M%s %s q0 -40 40 -44 L%s %s q40 4 40 44 V%s H%s Z" % (
            f(X0), f(Yt + 44), f(X1 - 40), f(Yt), f(Yb), f(X0)), body, OUT))
        c.add(rect(X0 + 20, Yt + 16, w - 40, 22, "#9fd4ff", 3.5, rx=6))
        c.add(rect(X0 - 6, Yt + 70, w + 12, 16, "#c7c2d6", OUT, rx=6))
        for wx in (X0 + 50, X1 - 50):
            c.add(circle(wx, Yb - 6, 28, "#1c1826", OUT))
            c.add(circle(wx, Yb - 6, 11, "#8a86a0", 3))
        lamp = X1 - 20 if not flip else X0 + 20
        c.add(circle(lamp, Yt + 58, 10, "#fff2b0", 3.5))

    car(-30, 290, 100, False)
    car(740, 1054, 105, True)
    # the police barrier at the bottom (Down robber: cover line 85)
    X0, Y0 = c.px(390, 85)
    X1, Y1 = c.px(700, 0)
    c.add(rect(X0 + 20, Y0 + 30, 16, Y1 - Y0, "#2a2046", 3.5))
    c.add(rect(X1 - 36, Y0 + 30, 16, Y1 - Y0, "#2a2046", 3.5))
    bar = '<clipPath id="bar"><rect x="%s" y="%s" width="%s" height="40" rx="6"/></clipPath>' % (
        f(X0), f(Y0), f(X1 - X0))
    stripes = "".join(poly([(X0 + k * 40, Y0 + 40), (X0 + k * 40 + 20, Y0 + 40),
                            (X0 + k * 40 + 40, Y0), (X0 + k * 40 + 20, Y0)], INK, 0)
                      for k in range(-1, 9))
    c.add(bar + rect(X0, Y0, X1 - X0, 40, GOLD, 0, rx=6) +
          '<g clip-path="url(#bar)">%s</g>' % stripes + rect(X0, Y0, X1 - X0, 40, "none", OUT, rx=6))
    # bins beside the cars
    for bx in (300, 720):
        X, Y = c.px(bx, 120)
        c.add(rect(X - 22, Y, 44, 60, "#4f8a5a", OUT, rx=4))
        c.add(rect(X - 26, Y - 8, 52, 12, "#3d6b46", OUT, rx=4))
    return c


def main_bg():
    c = Canvas(1024, 768)
    sky(c, [(100, "#241a46"), (90, "#3a2664"), (80, "#5a2d6e"), (70, "#8a386b"),
            (60, "#c24f5e"), (400, "#e8784f")])
    # spotlight beams
    for (x, a) in ((250, -18), (770, 18)):
        c.add('<polygon points="%s" fill="#fff3c4" opacity="0.13"/>' % pts(
            [(x - 30, 768), (x + 30, 768), (x + 30 + a * 30, 0), (x - 30 + a * 30 + 60, 0)]))
    sky_line = [(0, 768), (0, 430), (70, 430), (70, 360), (150, 360), (150, 420), (230, 420),
                (230, 320), (300, 320), (300, 400), (380, 400), (380, 300), (470, 300),
                (470, 390), (560, 390), (560, 340), (640, 340), (640, 410), (720, 410),
                (720, 300), (800, 300), (800, 380), (880, 380), (880, 330), (960, 330),
                (960, 420), (1024, 420), (1024, 768)]
    c.add(poly(sky_line, "#3a2658", OUT))
    for (x, y) in [(95, 390), (110, 450), (180, 440), (250, 350), (260, 420), (400, 330),
                   (430, 380), (590, 370), (740, 330), (760, 400), (900, 360), (920, 430),
                   (330, 430), (660, 440), (840, 410)]:
        c.add(rect(x, y, 18, 24, "#ffcf6b" if (x + y) % 3 else "#5d4688", 0))
    c.add(rect(-10, 560, 1044, 220, "#2a2142", OUT))
    c.add(rect(-10, 556, 1044, 18, "#4a3d6c", OUT))
    # red and blue lights in the corners
    c.add('<circle cx="0" cy="768" r="260" fill="#e23b3b" opacity="0.28"/>')
    c.add('<circle cx="1024" cy="768" r="260" fill="#3b7be2" opacity="0.28"/>')
    return c


# The wide backdrops: the screen around the field on screens of another shape. The
# field's own picture sits in the middle unchanged and the street or the skyline goes
# on around it, wide enough for 21:9 (and a 2560x1080 monitor) and tall enough for 5:4.
WIDE = (1840, 860)


def widened(field, scenery, seams):
    """The field's picture in the middle of a wide canvas, over `scenery(c)` drawn
    around it. What the field's picture draws past its edges goes on into the
    margins; `seams(c)` is then drawn over the margins only, where the field's own
    bands (a sidewalk, the ground) end in an outline or its sky shows below the
    street, so those run on without a seam."""
    c = Canvas(*WIDE, 512, 384)
    scenery(c)
    dx, dy = c.px(0, 768)
    c.defs.extend(field.defs)
    c.add('<g transform="translate(%s %s)">%s</g>' % (f(dx), f(dy), "".join(field.parts)))
    x0, y0 = c.px(0, 768)
    x1, y1 = c.px(1024, 0)
    margins = "".join('<rect x="%s" y="%s" width="%s" height="%s"/>' % tuple(map(f, r)) for r in (
        (0, 0, x0, c.h), (x1, 0, c.w - x1, c.h), (x0, 0, x1 - x0, y0), (x0, y1, x1 - x0, c.h - y1)))
    c.defs.append('<clipPath id="margins">%s</clipPath>' % margins)
    over = Canvas(*WIDE, 512, 384)
    seams(over)
    c.add('<g clip-path="url(#margins)">%s</g>' % "".join(over.parts))
    return c


def wide_sky(c, bands):
    """The field's sky bands, the first one reaching up to the wide canvas's top."""
    top = c.px(0, 768)[1]
    bands = [(bands[0][0] + top, bands[0][1])] + bands[1:]
    sky(c, bands + [(c.h, bands[-1][1])])


def street_scenery(c):
    wide_sky(c, [(90, "#2b1f4f"), (70, "#43296a"), (60, "#65306f"), (55, "#8e3a6c"),
                 (50, "#c24f5e"), (500, "#e8784f")])
    # the far skyline goes on
    far = [(-408, 84), (-408, 640), (-330, 640), (-330, 690), (-250, 690), (-250, 610),
           (-160, 610), (-160, 700), (-90, 700), (-90, 650), (0, 650), (0, 84)]
    c.add(poly([c.px(x, y) for x, y in far], "#4b2f63", 0))
    far = [(1024, 84), (1024, 660), (1110, 660), (1110, 720), (1190, 720), (1190, 630),
           (1280, 630), (1280, 700), (1360, 700), (1360, 640), (1432, 640), (1432, 84)]
    c.add(poly([c.px(x, y) for x, y in far], "#4b2f63", 0))
    # a building on each side, windows lit here and there
    for x0, x1, top, lit in ((-380, -20, 690, ((0, 1), (2, 0), (1, 2))),
                             (1044, 1404, 705, ((0, 0), (1, 1), (2, 2)))):
        building(c, x0, x1, top, 330, "#5f4880", cols=3, rows=3, win_w=44, win_h=56, lit=lit)
    # street lamps
    for lx in (-200, 1225):
        X, Y = c.px(lx, 335)
        c.add(rect(X - 5, Y - 230, 10, 230, "#2a2046", 3))
        c.add(circle(X, Y - 240, 12, "#fff2b0", 3.5))
        c.add('<circle cx="%s" cy="%s" r="40" fill="#fff2b0" opacity="0.18"/>' % (f(X), f(Y - 240)))
    # the street, lane marks on the same beat as the field's
    _, Ys = c.px(0, 335)
    c.add(rect(-10, Ys + 54, c.w + 20, c.h - Ys - 54 + 10, "#3b3652", 0))
    for k in list(range(-3, 0)) + list(range(6, 8)):
        X, Y = c.px(40 + k * 190, 230)
        c.add(rect(X, Y, 90, 10, "#d9d1a6", 0, rx=4))


def street_seams(c):
    """The sidewalk and its kerb run on, the street goes on under the field's cars and
    so do their wheels; a bin and a hydrant stand on each side."""
    _, Ys = c.px(0, 335)
    c.add(rect(-10, Ys, c.w + 20, 40, "#8c86a6", OUT))
    c.add(rect(-10, Ys + 40, c.w + 20, 14, "#5d5877", OUT))
    c.add(rect(-10, c.px(0, -10)[1], c.w + 20, c.h, "#3b3652", 0))
    for wx in (20, 240, 790, 1004):
        X, Y = c.px(wx, -4)
        c.add(circle(X, Y, 28, "#1c1826", OUT))
        c.add(circle(X, Y, 11, "#8a86a0", 3))
    for bx in (-120, 1160):
        X, Y = c.px(bx, 120)
        c.add(rect(X - 22, Y, 44, 60, "#4f8a5a", OUT, rx=4))
        c.add(rect(X - 26, Y - 8, 52, 12, "#3d6b46", OUT, rx=4))
    for hx in (-300, 1330):
        X, Y = c.px(hx, 300)
        c.add(rect(X - 14, Y - 40, 28, 44, RED, OUT, rx=6))
        c.add(rect(X - 20, Y - 30, 40, 10, "#b32d2d", 3.5, rx=4))


def skyline_scenery(c):
    wide_sky(c, [(100, "#241a46"), (90, "#3a2664"), (80, "#5a2d6e"), (70, "#8a386b"),
                 (60, "#c24f5e"), (400, "#e8784f")])


def skyline_seams(c):
    """Everything of the skyline but its sky. Its roofs reach under the field's edges,
    so they also cover the outline the field's skyline ends in there."""
    left = [(-408, 0), (-408, 360), (-330, 360), (-330, 440), (-250, 440), (-250, 330),
            (-170, 330), (-170, 410), (-80, 410), (-80, 350), (20, 350), (20, 0)]
    right = [(1004, 0), (1004, 350), (1100, 350), (1100, 450), (1180, 450), (1180, 340),
             (1270, 340), (1270, 420), (1350, 420), (1350, 370), (1432, 370), (1432, 0)]
    for sky_line in (left, right):
        c.add(poly([c.px(x, y) for x, y in sky_line], "#3a2658", OUT))
    for (x, y) in [(-380, 330), (-300, 400), (-290, 340), (-220, 300), (-140, 370), (-120, 300),
                   (-50, 320), (1050, 320), (1130, 420), (1140, 360), (1210, 310), (1300, 390),
                   (1310, 330), (1390, 340)]:
        X, Y = c.px(x, y)
        c.add(rect(X, Y, 18, 24, "#ffcf6b" if (x + y) % 3 else "#5d4688", 0))
    ground = c.px(0, 208)[1]
    c.add(rect(-10, ground, c.w + 20, c.h - ground + 10, "#2a2142", OUT))
    c.add(rect(-10, ground - 4, c.w + 20, 18, "#4a3d6c", OUT))
    for x in (0, 1024):     # the red and blue lights of the field's corners
        X, Y = c.px(x, 0)
        c.add('<circle cx="%s" cy="%s" r="260" fill="%s" opacity="0.28"/>' % (
            f(X), f(Y), "#e23b3b" if x == 0 else "#3b7be2"))


def pause_bg():
    c = Canvas(1024, 768)
    c.add('<rect x="0" y="0" width="1024" height="768" fill="#0c0a18" fill-opacity="0.62"/>')
    return c


# ---------------------------------------------------------------- menu art
def menu_cop():
    # drawn centred at design (182, 236); its muzzle at (378, 367) beside the flash (400, 367)
    c = Canvas(396, 460, 182, 236)
    feet = c.px(168, 14)
    m = (378 - 168, -(367 - 14))
    s = 0.98
    svg, _ = figure(Look("cop"), "right", aim=(m[0] / s, m[1] / s), cid="menucop")
    c.add(place(svg, feet, s))
    return c


def menu_killer():
    c = Canvas(360, 440, 760, 232)
    feet = c.px(790, 18)
    s = 0.94
    aim = (-(150) * 0.97, SHOULDER_Y + 8 - 150 * 0.2)
    svg, _ = figure(Look("robber"), "right", aim=(-aim[0], aim[1]), two_hands=False, cid="menuk")
    c.add(place(svg, feet, s, mirror=True))
    # a money bag in the other hand
    X, Y = c.px(852, 262)
    c.add(path("M%s %s q-40 10 -34 56 q6 30 40 30 q36 0 40 -30 q6 -46 -34 -56 Z" % (f(X), f(Y)),
               "#c9a76b", OUT))
    c.add(path("M%s %s l-8 -16 h28 l-8 16" % (f(X - 6), f(Y + 2)), "#c9a76b", OUT))
    c.add(text(X + 2, Y + 62, "$", 44, "#3d6b2a", 0))
    return c


def title(word, w, h, size, fill, tilt=0):
    c = Canvas(w, h)
    c.add(text(w / 2 + 5, h * 0.78 + 6, word, size, INK, 14))
    c.add(text(w / 2, h * 0.78, word, size, fill, 12,
               extra=' transform="rotate(%s %s %s)"' % (f(tilt), f(w / 2), f(h / 2)) if tilt else ""))
    return c


def button(w, h, label, fill, size, icon=None, dark=None):
    c = Canvas(w, h)
    dark = dark or "#b35a00"
    r = h * 0.32
    c.add(rect(4, 8, w - 8, h - 12, dark, OUT, rx=r))
    c.add(rect(4, 4, w - 8, h - 14, fill, OUT, rx=r))
    c.add(rect(16, 10, w - 32, (h - 14) * 0.28, "#ffffff", 0, rx=(h - 14) * 0.14,
               extra=' opacity="0.28"'))
    if label:
        c.add(text(w / 2, h / 2 + size * 0.36, label, size, WHITE, 7))
    if icon:
        c.add(icon)
    return c


def round_button(d, fill, icon, dark="#1f5fa8"):
    c = Canvas(d, d)
    c.add(circle(d / 2, d / 2 + 3, d / 2 - 5, dark, OUT))
    c.add(circle(d / 2, d / 2, d / 2 - 6, fill, OUT))
    c.add(icon(d))
    return c


def speaker_icon(d, crossed):
    cx, cy = d / 2, d / 2
    s = d / 90
    body = [(cx - 24 * s, cy - 10 * s), (cx - 12 * s, cy - 10 * s), (cx + 4 * s, cy - 24 * s),
            (cx + 4 * s, cy + 24 * s), (cx - 12 * s, cy + 10 * s), (cx - 24 * s, cy + 10 * s)]
    out = poly(body, WHITE, 4)
    if crossed:
        out += path("M%s %s L%s %s" % (f(cx + 10 * s), f(cy - 12 * s), f(cx + 30 * s),
                                       f(cy + 12 * s)), "none", 7, WHITE)
        out += path("M%s %s L%s %s" % (f(cx + 30 * s), f(cy - 12 * s), f(cx + 10 * s),
                                       f(cy + 12 * s)), "none", 7, WHITE)
        out += path("M%s %s L%s %s" % (f(cx - 30 * s), f(cy + 30 * s), f(cx + 30 * s),
                                       f(cy - 30 * s)), "none", 8, RED)
    else:
        out += path("M%s %s q10 12 0 24" % (f(cx + 12 * s), f(cy - 12 * s)), "none", 6, WHITE)
        out += path("M%s %s q18 22 0 44" % (f(cx + 20 * s), f(cy - 22 * s)), "none", 6, WHITE)
    return out


def share_icon(d):
    cx, cy = d / 2, d / 2
    a, b, e = (cx + 16, cy - 18), (cx - 18, cy), (cx + 16, cy + 18)
    out = path("M%s %s L%s %s L%s %s" % (f(a[0]), f(a[1]), f(b[0]), f(b[1]), f(e[0]), f(e[1])),
               "none", 7, WHITE)
    for p in (a, b, e):
        out += circle(p[0], p[1], 10, WHITE, 4)
    return out


def panel(w, h, cx, cy):
    c = Canvas(w, h, cx, cy)
    c.add(rect(10, 18, w - 20, h - 24, "#1a1433", OUT, rx=34))
    c.add(rect(10, 10, w - 20, h - 24, "#3a2c6e", OUT, rx=34))
    c.add(rect(26, 26, w - 52, h - 56, "none", 4, rx=24, stroke=GOLD))
    return c


def score_board():
    # centred at (512, 384): numbers at (564,392) score, (559,471) best, (570,313) kills
    w, h = 640, 560
    c = panel(w, h, 512, 384)
    c.add(rect(w / 2 - 170, -2, 340, 74, RED, OUT, rx=22))
    c.add(text(w / 2, 50, "GAME OVER", 46, WHITE, 7))
    # The numbers stand at x 559, 564 and 570: one column of fields holds all three,
    # and the captions end on one line beside it.
    left, right = c.px(474, 0)[0], c.px(660, 0)[0]
    for cap, y in (("BEST", 471), ("SCORE", 392), ("KILLS", 313)):
        Y = c.px(0, y)[1]
        c.add(rect(left, Y - 30, right - left, 60, "#f7f0d8", OUT, rx=14))   # the number's field
        c.add(text(left - 22, Y + 15, cap, 42, GOLD, 7, anchor="end"))
    # each button sits in its own socket on the panel's lower edge, where it stands
    for bx, by, bw, bh in ((302, 145, 200, 76), (632, 165, 200, 76)):
        X, Y = c.px(bx, by)
        c.add(rect(X - bw / 2 - 8, Y - bh / 2 - 6, bw + 16, bh + 12, "#1a1433", OUT, rx=30))
    X, Y = c.px(482, 155)
    c.add(circle(X, Y, 46, "#1a1433", OUT))
    for sx in (-1, 1):
        X, Y = c.px(512 + sx * 230, 560)
        c.add(poly(star(X, Y, 30, 13), GOLD, OUT))
    return c


def pause_panel():
    # centred at (514, 389); buttons at (502,435), (502,335), (502,235)
    w, h = 380, 470
    c = panel(w, h, 514, 389)
    c.add(rect(w / 2 - 130, -2, 260, 74, "#3f8ed8", OUT, rx=22))
    c.add(text(w / 2, 52, "PAUSED", 48, WHITE, 7))
    return c


def badge():
    # behind the in-play score text at (944, 37); drawn at (929, 35)
    c = Canvas(170, 60, 929, 35)
    c.add(rect(4, 4, 162, 52, GOLD, OUT, rx=26))
    c.add(rect(14, 9, 142, 12, "#ffffff", 0, rx=6, extra=' opacity="0.35"'))
    c.add(poly(star(30, 30, 18, 8), RED, 3.5))
    return c


def banner(n):
    c = Canvas(620, 190)
    c.add(path("M30 70 L0 100 L30 130 L70 130 Z", "#9e1f2f", OUT))
    c.add(path("M590 70 L620 100 L590 130 L550 130 Z", "#9e1f2f", OUT))
    c.add(rect(40, 66, 540, 92, RED, OUT, rx=14))
    c.add(text(310, 136, "ROBBERS DOWN!", 54, WHITE, 8))
    c.add(text(310, 70, str(n), 86, GOLD, 10))
    return c


def blood():
    c = Canvas(130, 110)
    blob = [(65, 10), (82, 30), (112, 18), (100, 48), (124, 62), (96, 72), (104, 100), (74, 84),
            (58, 104), (48, 80), (14, 92), (28, 64), (6, 44), (36, 38), (30, 10), (52, 28)]
    c.add(poly(blob, "#c8102e", 4))
    c.add(circle(118, 94, 7, "#c8102e", 3))
    c.add(circle(12, 18, 6, "#c8102e", 3))
    c.add(circle(56, 50, 12, "#e8404f", 0))
    return c


def wrong():
    # A deep red disc in a light ring and a dark rim: it stands out from the cab it
    # lies over, the street and the sky alike.
    c = Canvas(72, 72)
    c.add(circle(36, 36, 31.5, WHITE, 9, "#0d0b16"))
    c.add(circle(36, 36, 22, "#b51f27", 3.5))
    c.add(path("M27 27 L45 45 M45 27 L27 45", "none", 12, INK))
    c.add(path("M27 27 L45 45 M45 27 L27 45", "none", 6, WHITE))
    return c


def plus5():
    c = Canvas(120, 74)
    c.add(text(60, 60, "+5", 64, GOLD, 9))
    return c


def cop_down():
    # Drawn at (480, 167), under the score board that comes up after it: the plate
    # hangs below the board's panel (its lower edge is at design y 110), so "COP
    # DOWN!" still shows with the board up.
    c = Canvas(460, 310, 480, 167)
    X0, Y0 = c.px(250, 100)
    X1, Y1 = c.px(710, 12)
    c.add(rect(X0 + 6, Y0, X1 - X0 - 12, Y1 - Y0, RED, OUT, rx=18))
    c.add(text((X0 + X1) / 2, (Y0 + Y1) / 2 + 60 * 0.36, "COP DOWN!", 60, GOLD, 8))
    return c


def word_art(word, w, h, size, fill, back):
    c = Canvas(w, h)
    c.add(rect(6, 10, w - 12, h - 20, back, OUT, rx=18))
    c.add(text(w / 2, h / 2 + size * 0.36, word, size, fill, 8))
    return c


def app_icon():
    c = Canvas(256, 256)
    c.defs.append('<clipPath id="iconclip"><rect x="4" y="4" width="248" height="248" rx="48"/></clipPath>')
    inner = ['<rect x="0" y="0" width="256" height="256" fill="#3a2c6e"/>',
             '<circle cx="20" cy="20" r="130" fill="#e23b3b" opacity="0.45"/>',
             '<circle cx="236" cy="20" r="130" fill="#3b7be2" opacity="0.45"/>']
    svg, _ = figure(Look("cop"), "front", cid="icon")
    inner.append(place(svg, (128, 470), 0.95))
    c.add('<g clip-path="url(#iconclip)">%s</g>' % "".join(inner))
    c.add(rect(4, 4, 248, 248, "none", OUT + 2, rx=48))
    c.add(text(128, 236, "VANTRELL", 44, GOLD, 8))
    return c


def maskable_icon():
    """The app icon for home screens that cut it to their own shape: the backdrop
    to every edge, the cop and the title inside the central circle every shape keeps."""
    c = Canvas(256, 256)
    c.add('<rect x="0" y="0" width="256" height="256" fill="#3a2c6e"/>')
    c.add('<circle cx="20" cy="20" r="130" fill="#e23b3b" opacity="0.45"/>')
    c.add('<circle cx="236" cy="20" r="130" fill="#3b7be2" opacity="0.45"/>')
    svg, _ = figure(Look("cop"), "front", cid="mask")
    inner = place(svg, (128, 470), 0.95) + text(128, 236, "VANTRELL", 44, GOLD, 8)
    c.add('<g transform="translate(128 128) scale(0.66) translate(-128 -128)">%s</g>' % inner)
    return c


# ---------------------------------------------------------------- all images
def images():
    out = {}
    out["Play_Area_Bg.png"] = play_bg()
    out["Main_Bg.png"] = main_bg()
    out["Play_Area_Bg_Wide.png"] = widened(out["Play_Area_Bg.png"], street_scenery, street_seams)
    out["Main_Bg_Wide.png"] = widened(out["Main_Bg.png"], skyline_scenery, skyline_seams)
    out["Pause_BG.png"] = pause_bg()
    out["Start.png"] = cop_pose(None)
    for d, name in POSE_FILE.items():
        out[name] = cop_pose(d)
    for d, name in KILLER_FILE.items():
        out[name] = killer(d)
    for d, name in FIRE_FILE.items():
        out[name] = flash(d)
    out["Blood.png"] = blood()
    out["Worng_img.png"] = wrong()
    out["5_points.png"] = plus5()
    out["Points_img.png"] = badge()
    out["Failed_text.png"] = word_art("FAILED", 420, 120, 78, WHITE, RED)
    out["Kill_Cops.png"] = cop_down()
    for n in [10, 25, 50, 75] + list(range(100, 501, 25)):
        out["Kill_%d.png" % n] = banner(n)
    out["Cop.png"] = menu_cop()
    out["Killer.png"] = menu_killer()
    out["Vantrell.png"] = title("VANTRELL", 450, 130, 86, GOLD)
    out["vs.png"] = title("vs", 110, 96, 86, RED)
    out["Robbers.png"] = title("ROBBERS", 380, 110, 78, WHITE)
    out["Play.png"] = button(210, 92, "PLAY", GREEN, 54, dark="#23803c")
    out["MoreGames_btn.png"] = button(200, 64, "MORE GAMES", "#3f8ed8", 26, dark="#1f5fa8")
    out["Sound.png"] = round_button(92, "#3f8ed8", lambda d: speaker_icon(d, False))
    out["Mute.png"] = round_button(92, "#7a7590", lambda d: speaker_icon(d, True), dark="#4d4960")
    out["Score-board.png"] = score_board()
    out["Btn_Try_Again.png"] = button(200, 76, "TRY AGAIN", GREEN, 30, dark="#23803c")
    out["Btn_Main_Menu.png"] = button(200, 76, "MAIN MENU", ORANGE, 30)
    out["Share_btn.png"] = round_button(96, "#3f8ed8", share_icon)
    out["Paused.png"] = pause_panel()
    out["Btn_Resume.png"] = button(240, 80, "RESUME", GREEN, 44, dark="#23803c")
    out["Btn_Restart.png"] = button(240, 80, "RESTART", ORANGE, 44)
    out["Btn_Home.png"] = button(240, 80, "HOME", "#3f8ed8", 44, dark="#1f5fa8")
    return out


def main():
    dest = sys.argv[1]
    os.makedirs(dest, exist_ok=True)
    for name, c in sorted(images().items()):
        with open(os.path.join(dest, name[:-4] + ".svg"), "w") as fh:
            fh.write(c.svg())
    with open(os.path.join(dest, "vantrell-256.svg"), "w") as fh:
        fh.write(app_icon().svg())
    # Beside the others, not among them: the web page's own icons.
    os.makedirs(os.path.join(dest, "web"), exist_ok=True)
    with open(os.path.join(dest, "web", "maskable.svg"), "w") as fh:
        fh.write(maskable_icon().svg())


if __name__ == "__main__":
    main()
