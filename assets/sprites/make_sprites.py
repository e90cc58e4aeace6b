#!/usr/bin/env python3
"""Writes the game's sprites as SVG files into this folder.

Every figure is made of plain shapes: bodies, eyes, ears, crowns, weapons. The root element
carries the sprite's own size in pixels (100 pixels make a world unit), its pivot as fractions
from the bottom-left (data-pivot), for figures the way it faces (data-facing), and for art that
reaches past the box it is drawn in (a roof above its room) that box (data-box, pixels from the
top-left; the pivot is then the box's).
Run it again after changing a design: python3 assets/sprites/make_sprites.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = 0


def svg(name, w, h, body, pivot="0.5 0.5", facing=None, vb=None, box=None):
    global OUT
    extra = f' data-facing="{facing}"' if facing else ""
    if box:
        extra += f' data-box="{box}"'
    view = vb or f"0 0 {w} {h}"
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{view}" '
            f'data-pivot="{pivot}"{extra}>\n{body}\n</svg>\n')
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(text)
    OUT += 1


def darker(hex_colour, k=0.7):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def eyes(cx, cy, r=7, gap=16, n=2, angry=False):
    out = []
    xs = [cx] if n == 1 else [cx - gap / 2 + i * gap / (n - 1) for i in range(n)] if n > 1 else []
    for x in xs:
        out.append(f'<circle cx="{x}" cy="{cy}" r="{r}" fill="#fff" stroke="#222" stroke-width="1.5"/>')
        out.append(f'<circle cx="{x - r * 0.3}" cy="{cy + r * 0.1}" r="{r * 0.5}" fill="#222"/>')
        if angry:
            out.append(f'<path d="M{x - r} {cy - r - 3} L{x + r} {cy - r + 1}" stroke="#222" stroke-width="3"/>')
    return "".join(out)


def mouth(cx, cy, w=14, smile=True):
    d = 6 if smile else -5
    return f'<path d="M{cx - w / 2} {cy} Q{cx} {cy + d} {cx + w / 2} {cy}" stroke="#222" stroke-width="3" fill="none" stroke-linecap="round"/>'


def feet(colour):
    c = darker(colour, 0.6)
    return (f'<ellipse cx="36" cy="115" rx="11" ry="5" fill="{c}"/>'
            f'<ellipse cx="64" cy="115" rx="11" ry="5" fill="{c}"/>')


def figure(colour, shape, extras_back="", extras_front="", eye_args=None, smile=True, mouth_y=None):
    c = colour
    s = darker(c)
    bodies = {
        "round": f'<ellipse cx="50" cy="78" rx="38" ry="38" fill="{c}" stroke="{s}" stroke-width="3"/>',
        "tall": f'<rect x="24" y="22" width="52" height="94" rx="24" fill="{c}" stroke="{s}" stroke-width="3"/>',
        "box": f'<rect x="14" y="40" width="72" height="76" rx="12" fill="{c}" stroke="{s}" stroke-width="3"/>',
        "pear": f'<path d="M50 24 C70 24 72 50 80 80 C88 112 70 116 50 116 C30 116 12 112 20 80 C28 50 30 24 50 24Z" fill="{c}" stroke="{s}" stroke-width="3"/>',
        "tri": f'<path d="M50 22 L88 114 Q50 120 12 114 Z" fill="{c}" stroke="{s}" stroke-width="3" stroke-linejoin="round"/>',
        "small": f'<ellipse cx="50" cy="92" rx="28" ry="24" fill="{c}" stroke="{s}" stroke-width="3"/>',
        "octa": f'<path d="M34 36 L66 36 L86 56 L86 96 L66 116 L34 116 L14 96 L14 56 Z" fill="{c}" stroke="{s}" stroke-width="3"/>',
    }
    ea = dict(cx=44, cy=66, r=8, gap=20)
    if eye_args:
        ea.update(eye_args)
    my = mouth_y if mouth_y is not None else ea["cy"] + 20
    return (extras_back + feet(c) + bodies[shape] + eyes(**ea) + mouth(ea["cx"], my, smile=smile) +
            extras_front)


def characters():
    # Cute geometric monsters; each kind is told apart by one or two shapes and a colour.
    d = {}
    d["Baby"] = figure("#ffd0a8", "small",
                       extras_front='<path d="M50 66 q-6 -10 0 -14 q6 4 0 14" fill="#b86"/>'
                                    '<circle cx="44" cy="107" r="5" fill="#7cf" stroke="#48a" stroke-width="2"/>',
                       eye_args=dict(cx=46, cy=88, r=6, gap=18), mouth_y=101)
    d["Bunny"] = figure("#e8e0f8", "round",
                        extras_back='<ellipse cx="36" cy="26" rx="9" ry="26" fill="#e8e0f8" stroke="#a9a0c0" stroke-width="3"/>'
                                    '<ellipse cx="62" cy="24" rx="9" ry="26" fill="#e8e0f8" stroke="#a9a0c0" stroke-width="3"/>'
                                    '<ellipse cx="36" cy="28" rx="4" ry="17" fill="#f9b"/><ellipse cx="62" cy="26" rx="4" ry="17" fill="#f9b"/>',
                        extras_front='<path d="M38 92 l6 8 l6 -8" fill="#fff" stroke="#999" stroke-width="1"/>')
    d["Daddy"] = figure("#6f8fb8", "box",
                        extras_front='<path d="M28 80 q8 -8 16 0 q8 -8 16 0" fill="#5a3a20" stroke="#3a2410" stroke-width="2"/>'
                                     '<rect x="14" y="34" width="72" height="12" rx="4" fill="#34495e"/>',
                        eye_args=dict(cx=44, cy=62, r=7, gap=20), mouth_y=90)
    petals = "".join(f'<ellipse cx="50" cy="30" rx="10" ry="18" fill="#ff7fb0" stroke="#c05080" stroke-width="2" '
                     f'transform="rotate({a} 50 62)"/>' for a in range(0, 360, 45))
    d["Flower"] = (feet("#5cb85c") + '<rect x="46" y="80" width="8" height="34" fill="#3c9c3c"/>'
                   '<ellipse cx="34" cy="100" rx="12" ry="6" fill="#5cb85c" transform="rotate(-25 34 100)"/>'
                   + petals + '<circle cx="50" cy="62" r="20" fill="#ffd84a" stroke="#c9a020" stroke-width="3"/>'
                   + eyes(44, 58, 5, 14) + mouth(44, 70, 10))
    d["Freddy"] = figure("#8e6bd8", "octa",
                         extras_front='<path d="M36 104 l14 -6 l14 6 l-14 6z" fill="#f4c542" stroke="#a07a10" stroke-width="2"/>',
                         eye_args=dict(cx=46, cy=68, r=14, n=1), mouth_y=92)
    d["King"] = figure("#e05050", "round",
                       extras_back='<path d="M26 40 L30 14 L40 30 L50 10 L60 30 L70 14 L74 40 Z" fill="#ffd23f" stroke="#b08a00" stroke-width="3" stroke-linejoin="round"/>'
                                   '<circle cx="50" cy="26" r="4" fill="#3af"/>')
    spikes = "".join(f'<path d="M{x} {y} l8 -12 l8 12z" fill="#2e8b57"/>' for x, y in ((58, 44), (68, 54), (76, 66)))
    d["Lizard"] = figure("#58c878", "pear",
                         extras_back=spikes + '<path d="M78 104 q20 0 18 -18" stroke="#3a9a5a" stroke-width="9" fill="none" stroke-linecap="round"/>',
                         extras_front='<ellipse cx="52" cy="92" rx="14" ry="10" fill="#c8f0c0"/>',
                         eye_args=dict(cx=42, cy=54, r=8, gap=18), mouth_y=72)
    d["LongArm"] = figure("#f0a040", "tall",
                          extras_back='<path d="M26 60 Q2 80 6 116" stroke="#c07a20" stroke-width="8" fill="none" stroke-linecap="round"/>'
                                      '<path d="M74 60 Q98 80 94 116" stroke="#c07a20" stroke-width="8" fill="none" stroke-linecap="round"/>',
                          eye_args=dict(cx=46, cy=46, r=7, gap=18), mouth_y=66)
    d["Mommy"] = figure("#f49ac1", "pear",
                        extras_back='<circle cx="50" cy="18" r="12" fill="#8a3a6a"/>',
                        extras_front='<path d="M30 40 Q50 26 70 40" stroke="#8a3a6a" stroke-width="8" fill="none" stroke-linecap="round"/>',
                        eye_args=dict(cx=44, cy=58, r=7, gap=18), mouth_y=78)
    d["Poppy"] = figure("#f2f2f2", "box",
                        extras_back='<circle cx="50" cy="30" r="14" fill="#e23b3b" stroke="#a01818" stroke-width="2"/>'
                                    '<circle cx="50" cy="30" r="5" fill="#222"/>',
                        extras_front='<rect x="14" y="96" width="72" height="8" fill="#e23b3b"/>',
                        eye_args=dict(cx=44, cy=64, r=8, gap=22), mouth_y=84)
    scales = "".join(f'<path d="M{x} {y} q6 6 12 0" stroke="#177" stroke-width="2" fill="none"/>'
                     for x, y in ((38, 92), (50, 100), (30, 104), (56, 86)))
    d["Retile"] = figure("#3cc0c0", "tri", extras_front=scales, eye_args=dict(cx=46, cy=64, r=7, gap=16), mouth_y=78)
    d["SnackeGuy"] = ('<path d="M20 112 Q50 96 80 112" stroke="#e07b28" stroke-width="16" fill="none" stroke-linecap="round"/>'
                      '<path d="M70 108 Q86 80 60 64 Q40 52 48 36" stroke="#f08c38" stroke-width="20" fill="none" stroke-linecap="round"/>'
                      '<path d="M74 96 l8 4 M66 76 l9 -3 M52 52 l9 -2" stroke="#8a4410" stroke-width="4"/>'
                      '<ellipse cx="44" cy="32" rx="20" ry="16" fill="#f08c38" stroke="#a85a18" stroke-width="3"/>'
                      + eyes(38, 28, 6, 14) +
                      '<path d="M24 38 l-10 2 l-4 -4 M14 40 l-4 4" stroke="#e22" stroke-width="2.5" fill="none"/>')
    d["FourArm"] = figure("#4a78e0", "round",
                          extras_back="".join(
                              f'<path d="M{50 + sx * 30} {y} q{sx * 18} -10 {sx * 24} {-16 + k * 4}" stroke="#2f55b0" stroke-width="8" fill="none" stroke-linecap="round"/>'
                              for sx in (-1, 1) for k, y in enumerate((66, 86))),
                          eye_args=dict(cx=44, cy=66, r=7, gap=14, n=3))
    return d


def plain_enemies():
    colours = ["#9aa5b1", "#b08968", "#7d8f69", "#8d6a9f"]
    shapes = ["round", "box", "tri", "octa"]
    return {f"Enemy{i + 1}": figure(colours[i], shapes[i], eye_args=dict(cx=44, cy=70, r=7, gap=18, angry=True),
                                    smile=False)
            for i in range(4)}


def hero():
    # The hero faces right: a round-headed knight in a blue tunic.
    return ('<ellipse cx="38" cy="126" rx="11" ry="5" fill="#3b2a1a"/><ellipse cx="62" cy="126" rx="11" ry="5" fill="#3b2a1a"/>'
            '<rect x="30" y="64" width="40" height="58" rx="14" fill="#e0533d" stroke="#8e2a1c" stroke-width="3"/>'
            '<rect x="30" y="92" width="40" height="7" fill="#f2c14e"/>'
            '<circle cx="50" cy="40" r="27" fill="#ffd9b3" stroke="#c89a70" stroke-width="3"/>'
            '<path d="M24 36 Q26 10 50 12 Q76 12 78 36 Q64 26 50 28 Q36 24 24 36Z" fill="#7a4a22"/>'
            '<circle cx="58" cy="40" r="4" fill="#222"/><circle cx="72" cy="40" r="4" fill="#222"/>'
            '<path d="M58 54 Q66 60 74 54" stroke="#222" stroke-width="3" fill="none" stroke-linecap="round"/>'
            '<circle cx="74" cy="92" r="8" fill="#ffd9b3" stroke="#c89a70" stroke-width="2"/>')


METALS = ["#cfd8dc", "#ffd54f", "#90caf9", "#ef9a9a", "#a5d6a7", "#ce93d8", "#ffab91", "#80deea", "#e6ee9c"]


def weapon(family, variant):
    m = METALS[variant % len(METALS)]
    grip = '<rect x="25" y="92" width="10" height="28" rx="3" fill="#6d4c41" stroke="#3e2723" stroke-width="2"/>'
    if family == "Sword":
        blade = f'<path d="M24 94 L24 20 L30 6 L36 20 L36 94 Z" fill="{m}" stroke="#455a64" stroke-width="2.5"/>'
        guard = f'<rect x="12" y="88" width="36" height="8" rx="3" fill="{darker(m, 0.6)}"/>'
        gem = f'<circle cx="30" cy="{40 + variant * 5}" r="4" fill="#e53935"/>' if variant >= 4 else ""
        return svg_weapon(grip + blade + guard + gem)
    if family == "Ax":
        head = (f'<path d="M34 22 Q58 18 56 44 Q58 64 34 60 Z" fill="{m}" stroke="#455a64" stroke-width="2.5"/>'
                + (f'<path d="M26 26 Q8 30 10 44 Q12 56 26 56Z" fill="{m}" stroke="#455a64" stroke-width="2.5"/>' if variant >= 3 else ""))
        shaft = '<rect x="26" y="14" width="8" height="100" rx="3" fill="#8d6e63" stroke="#4e342e" stroke-width="2"/>'
        return svg_weapon(shaft + head + grip)
    if family == "Hammer":
        shaft = '<rect x="26" y="30" width="8" height="86" rx="3" fill="#8d6e63" stroke="#4e342e" stroke-width="2"/>'
        head = f'<rect x="6" y="8" width="48" height="30" rx="{4 + variant}" fill="{m}" stroke="#455a64" stroke-width="2.5"/>'
        band = f'<rect x="24" y="8" width="12" height="30" fill="{darker(m, 0.6)}"/>'
        return svg_weapon(shaft + head + band + grip)
    if family == "Knife":
        blade = f'<path d="M25 94 L25 44 Q30 30 38 40 L36 94 Z" fill="{m}" stroke="#455a64" stroke-width="2.5"/>'
        return svg_weapon(blade + '<rect x="18" y="90" width="24" height="6" rx="2" fill="#5d4037"/>' + grip)
    if family == "Pistol":
        body = (f'<rect x="8" y="50" width="48" height="16" rx="4" fill="{m}" stroke="#37474f" stroke-width="2.5"/>'
                '<path d="M14 64 L32 64 L30 96 L16 96 Z" fill="#5d4037" stroke="#3e2723" stroke-width="2"/>'
                '<rect x="50" y="46" width="6" height="6" fill="#37474f"/>')
        return svg_weapon(body)
    raise ValueError(family)


def svg_weapon(body):
    return body


SKINS = {"Ax": ["Skin_Ax", "Skin_Ax1", "Skin_Ax2", "Skin_Ax3", "Skin_Ax4"],
         "Hammer": ["Skin_Hammer"] + [f"Skin_Hammer{i}" for i in range(2, 7)],
         "Knife": ["Skin_Knife", "Skin_Knife2", "Skin_Knife3"],
         "Pistol": ["Skin_Pistol", "Skin_Pistol2"],
         "Sword": ["Skin_Sword"] + [f"Skin_Sword{i}" for i in range(2, 9)]}


def boss(kind, body):
    # A boss is its kind's figure, bigger, in a darker mood, with horns and a glow.
    return ('<ellipse cx="50" cy="110" rx="46" ry="10" fill="#000" opacity="0.25"/>'
            '<path d="M30 30 L22 6 L40 24 M70 30 L78 6 L60 24" stroke="#4a1010" stroke-width="6" fill="#7a1a1a" stroke-linejoin="round"/>'
            f'<g>{body}</g>'
            '<path d="M30 56 l14 5 M70 56 l-14 5" stroke="#300" stroke-width="4" stroke-linecap="round"/>')


def nightmare():
    blobs = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#3b2465"/>'
                    for x, y, r in ((30, 70, 26), (70, 70, 26), (50, 50, 30), (50, 90, 28), (22, 98, 16), (78, 98, 16)))
    ey = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#ffe14d"/><circle cx="{x - 1}" cy="{y}" r="{r / 2}" fill="#200"/>'
                 for x, y, r in ((40, 50, 7), (60, 46, 5), (30, 74, 5), (52, 70, 8), (70, 78, 5)))
    return blobs + ey + '<path d="M34 96 l6 -6 l6 6 l6 -6 l6 6 l6 -6" stroke="#ffe14d" stroke-width="3" fill="none"/>'


def floors():
    # Every floor is the same room: brick wall, side pillars, a plank floor whose top edge is the
    # line the occupants stand on (1.05 below the room's middle), and two wall lamps kept low on
    # the pillars so that no number above a head ever covers them. The top floor's roof rises
    # above the room (data-box says which part of the picture is the room), so the room inside
    # is the same on every floor.
    def wall(y0, side=4):
        # The wall runs past the picture's edges, so its edge pixels are solid at any size and
        # stacked floors meet without a seam.
        out = [f'<rect x="{-side}" y="{y0 - 4}" width="{360 + 2 * side}" height="228" fill="#c9a27e"/>']
        for row, y in enumerate(range(0, 205, 30)):
            for x in range(-20 if row % 2 else 0, 360, 40):
                h = min(28, 205 - y)
                left, right = max(0, x), min(360, x + 38)
                out.append(f'<rect x="{left}" y="{y0 + y}" width="{right - left}" '
                           f'height="{h}" fill="#b58d68" opacity="0.6"/>')
        out.append(f'<rect x="{-side}" y="{y0 - 4}" width="{360 + 2 * side}" height="14" fill="#8c6a4a"/>')
        out.append(f'<rect x="{-side}" y="{y0 + 205}" width="{360 + 2 * side}" height="19" fill="#7b5a3a"/>')
        out.append(f'<rect x="0" y="{y0 + 205}" width="360" height="3" fill="#a07a52"/>')
        for x in range(0, 360, 45):
            out.append(f'<rect x="{x}" y="{y0 + 208}" width="2" height="12" fill="#5e4129"/>')
        out.append(f'<rect x="{-side}" y="{y0 - 4}" width="{14 + side}" height="228" fill="#8c6a4a"/>'
                   f'<rect x="346" y="{y0 - 4}" width="{14 + side}" height="228" fill="#8c6a4a"/>'
                   f'<rect x="12" y="{y0}" width="3" height="220" fill="#6e5238"/>'
                   f'<rect x="345" y="{y0}" width="3" height="220" fill="#6e5238"/>')
        for x in (28, 332):
            out.append(f'<rect x="{x - 3}" y="{y0 + 128}" width="6" height="22" fill="#5a4030"/>'
                       f'<path d="M{x - 9} {y0 + 128} L{x + 9} {y0 + 128} L{x + 6} {y0 + 118} L{x - 6} {y0 + 118} Z" fill="#6b4a33"/>'
                       f'<ellipse cx="{x}" cy="{y0 + 110}" rx="6" ry="10" fill="#ffb74d"/>'
                       f'<ellipse cx="{x}" cy="{y0 + 113}" rx="3" ry="5" fill="#fff3c4"/>')
        return "".join(out)

    svg("FloorMiddle", 360, 220, wall(0))
    roof = ('<path d="M-6 90 L30 14 L330 14 L366 90 Z" fill="#8e3b2f" stroke="#5e251c" stroke-width="4"/>'
            + "".join(f'<path d="M{x} 86 Q{x + 15} 70 {x + 30} 86" fill="none" stroke="#b3503f" stroke-width="5"/>'
                      for x in range(6, 350, 30))
            + "".join(f'<path d="M{x} 60 Q{x + 15} 44 {x + 30} 60" fill="none" stroke="#b3503f" stroke-width="5"/>'
                      for x in range(20, 330, 30))
            + "".join(f'<path d="M{x} 36 Q{x + 15} 22 {x + 30} 36" fill="none" stroke="#b3503f" stroke-width="5"/>'
                      for x in range(34, 316, 30))
            + '<rect x="162" y="0" width="4" height="16" fill="#5a4030"/>'
            + '<path d="M166 0 L190 6 L166 12 Z" fill="#ffd54f"/>'
            + '<rect x="-6" y="86" width="372" height="8" fill="#5e251c"/>')
    svg("FloorTop", 376, 314, wall(94, side=0) + roof, vb="-8 0 376 314", box="8 94 360 220")


def scenery():
    # The backdrop, far to near: clouds, a town and castle on the horizon, green hills, and the
    # ground the towers stand on. Each repeats sideways (its left and right edges meet), so the
    # layers can slide at their own speeds when the view pans.
    def ridge(width, base, waves, step=20):
        # A closed outline whose top is a sum of waves that each fit the width a whole number
        # of times.
        # It runs a step past both edges, so the edge columns are solid and copies meet cleanly.
        pts = []
        for x in range(-step, width + step + 1, step):
            y = base - sum(a * math.sin(2 * math.pi * k * x / width + ph) for a, k, ph in waves)
            pts.append(f"{x} {y:.1f}")
        return "M" + " L".join(pts)

    # The puffs overlap, so they are drawn opaque in the colours the sky shows through a
    # cloud of 85 %: an opacity on their group would be applied to each puff by the desktop's
    # rasterizer, brightening every overlap.
    w, h = 2000, 600
    puffs = []
    for cx, cy, k in [(180, 170, 1.0), (640, 90, 0.8), (1060, 220, 1.2), (1500, 120, 0.9), (1830, 260, 0.7)]:
        parts = [(0, 0, 70), (-60, 20, 50), (60, 18, 55), (-110, 35, 35), (115, 35, 38), (0, 30, 60)]
        puffs.append("".join(f'<ellipse cx="{cx + dx * k:.0f}" cy="{cy + dy * k:.0f}" rx="{r * k * 1.3:.0f}" '
                             f'ry="{r * k:.0f}" fill="#e4eef9"/>' for dx, dy, r in parts))
        puffs.append(f'<ellipse cx="{cx}" cy="{cy + 45 * k:.0f}" rx="{150 * k:.0f}" ry="{14 * k:.0f}" fill="#c9ddf1"/>')
    svg("Scenery_Clouds", w, h, "".join(puffs), pivot="0.5 0")

    w, h, full = 1600, 500, 540
    town = [f'<path d="{ridge(w, 420, [(18, 2, 0.3), (10, 5, 1.1)])} L{w + 20} {full + 4} L-20 {full + 4} Z" fill="#9db7d6"/>']
    for x, bw, bh in [(60, 90, 140), (170, 70, 190), (250, 110, 120), (420, 80, 170), (520, 120, 110),
                      (980, 90, 160), (1090, 70, 210), (1180, 120, 130), (1340, 90, 150), (1450, 80, 120)]:
        town.append(f'<rect x="{x}" y="{h - bh}" width="{bw}" height="{bh}" fill="#8aa6c8"/>'
                    f'<path d="M{x - 8} {h - bh} L{x + bw / 2} {h - bh - 40} L{x + bw + 8} {h - bh} Z" fill="#7d98bb"/>')
        for wy in range(h - bh + 25, h - 30, 40):
            for wx in range(x + 15, x + bw - 15, 30):
                town.append(f'<rect x="{wx}" y="{wy}" width="10" height="14" fill="#c9d9ec"/>')
    # The castle on the hill.
    cx = 760
    town.append(f'<rect x="{cx - 110}" y="230" width="220" height="270" fill="#7f9bbf"/>')
    for tx in (cx - 130, cx + 80):
        town.append(f'<rect x="{tx}" y="150" width="50" height="350" fill="#7690b5"/>'
                    f'<path d="M{tx - 10} 150 L{tx + 25} 80 L{tx + 60} 150 Z" fill="#6c86ab"/>')
    town.append(f'<rect x="{cx - 30}" y="110" width="60" height="150" fill="#7690b5"/>'
                f'<path d="M{cx - 42} 110 L{cx} 20 L{cx + 42} 110 Z" fill="#6c86ab"/>'
                f'<rect x="{cx - 2}" y="0" width="4" height="24" fill="#6c86ab"/>'
                f'<path d="M{cx + 2} 2 L{cx + 30} 10 L{cx + 2} 18 Z" fill="#e57373"/>')
    for bx in range(cx - 110, cx + 110, 30):
        town.append(f'<rect x="{bx}" y="215" width="18" height="18" fill="#7f9bbf"/>')
    town.append(f'<path d="M{cx - 25} 500 L{cx - 25} 440 Q{cx} 410 {cx + 25} 440 L{cx + 25} 500 Z" fill="#6c86ab"/>')
    svg("Scenery_Skyline", w, full, "".join(town), pivot="0.5 0")

    w, h = 1200, 420
    hills = [f'<path d="{ridge(w, 170, [(60, 1, 0.0), (35, 3, 1.3), (12, 7, 0.4)])} L{w + 20} {h + 4} L-20 {h + 4} Z" fill="#8fcf7a"/>',
             f'<path d="{ridge(w, 260, [(45, 2, 2.1), (20, 5, 0.2)])} L{w + 20} {h + 4} L-20 {h + 4} Z" fill="#6fbf5e"/>']
    for x, y, r in [(140, 250, 34), (190, 262, 26), (520, 292, 30), (860, 236, 36), (905, 250, 24), (1090, 280, 28)]:
        hills.append(f'<rect x="{x - 5}" y="{y}" width="10" height="{r + 10}" fill="#7b5a3a"/>'
                     f'<circle cx="{x}" cy="{y - r * 0.3:.0f}" r="{r}" fill="#4f9f4a"/>'
                     f'<circle cx="{x - r * 0.35:.0f}" cy="{y - r * 0.55:.0f}" r="{r * 0.45:.0f}" fill="#63b35a"/>')
    svg("Scenery_Hills", w, h, "".join(hills), pivot="0.5 0")

    # The ground is two sprites: the earth, with no see-through pixel (so it is copied without
    # blending), and the grass along its top edge.
    w, h = 800, 1000
    ground = [f'<rect x="-4" y="-4" width="{w + 8}" height="{h + 8}" fill="#9b6b43"/>',
              f'<rect x="-4" y="270" width="{w + 8}" height="{h - 266}" fill="#8a5d39"/>',
              f'<rect x="-4" y="590" width="{w + 8}" height="{h - 586}" fill="#7a5233"/>',
              f'<rect x="-4" y="-4" width="{w + 8}" height="30" fill="#6dbb4f"/><rect x="-4" y="22" width="{w + 8}" height="8" fill="#4f9a3b"/>']
    for x, y, rx in [(60, 90, 22), (230, 170, 16), (410, 60, 26), (590, 140, 18), (720, 230, 20),
                     (140, 350, 24), (360, 420, 18), (560, 370, 28), (90, 670, 22), (470, 730, 26), (700, 610, 18)]:
        ground.append(f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{rx * 0.6:.0f}" fill="#b08a6a" stroke="#6e4a2e" stroke-width="3"/>')
    grass = "M-20 34 L-20 30 " + " ".join(f"L{x + 10} {4 if (x // 20) % 2 else 12} L{x + 20} 30" for x in range(-20, w + 20, 20))
    svg("Scenery_Grass", w, 30, f'<path d="{grass} L{w + 20} 34 Z" fill="#6dbb4f"/>', pivot="0.5 0")
    svg("Scenery_Ground", w, h, "".join(ground), pivot="0.5 1")


def items():
    svg("Item_Multiplier", 100, 120,
        '<path d="M40 30 L60 30 L60 50 Q84 62 82 88 Q80 116 50 116 Q20 116 18 88 Q16 62 40 50 Z" fill="#7fdcff" stroke="#2a7fa8" stroke-width="3"/>'
        '<path d="M22 86 Q50 76 78 86 Q78 112 50 112 Q22 112 22 86Z" fill="#3aa7e0"/>'
        '<rect x="36" y="18" width="28" height="14" rx="3" fill="#a0522d"/>'
        '<text x="50" y="104" font-size="26" font-weight="bold" text-anchor="middle" fill="#fff">x</text>',
        pivot="0.5 0")
    svg("Item_MultiplierGem", 100, 120,
        '<path d="M50 20 L84 56 L50 116 L16 56 Z" fill="#e040fb" stroke="#7b1fa2" stroke-width="3" stroke-linejoin="round"/>'
        '<path d="M16 56 L84 56 M50 20 L38 56 L50 116 L62 56 Z" stroke="#f8bbff" stroke-width="2" fill="none"/>',
        pivot="0.5 0")
    svg("Trap_Spikes", 100, 120,
        '<rect x="6" y="100" width="88" height="18" rx="3" fill="#616161"/>'
        + "".join(f'<path d="M{x} 100 L{x + 9} 58 L{x + 18} 100 Z" fill="#cfd8dc" stroke="#455a64" stroke-width="2"/>' for x in range(8, 90, 20)),
        pivot="0.5 0")
    teeth = "".join(f'<path d="M50 60 l5 -40 l8 6 z" fill="#b0bec5" transform="rotate({a} 50 66)"/>' for a in range(0, 360, 30))
    svg("Trap_Saw", 100, 120,
        '<rect x="44" y="66" width="12" height="52" fill="#5d4037"/>' + teeth
        + '<circle cx="50" cy="66" r="30" fill="#cfd8dc" stroke="#546e7a" stroke-width="3"/><circle cx="50" cy="66" r="8" fill="#546e7a"/>',
        pivot="0.5 0")


def chest(name, colour, band, opened):
    base = (f'<rect x="8" y="44" width="104" height="50" rx="6" fill="{colour}" stroke="#3e2723" stroke-width="3"/>'
            f'<rect x="8" y="60" width="104" height="8" fill="{band}"/>'
            f'<rect x="52" y="56" width="16" height="18" rx="3" fill="{band}" stroke="#3e2723" stroke-width="2"/>')
    if opened:
        lid = (f'<path d="M10 44 L20 6 L110 6 L110 44" fill="{darker(colour)}" stroke="#3e2723" stroke-width="3"/>'
               '<ellipse cx="60" cy="46" rx="46" ry="8" fill="#ffe082"/>'
               + "".join(f'<circle cx="{x}" cy="{y}" r="7" fill="#ffca28" stroke="#c49000" stroke-width="2"/>'
                         for x, y in ((40, 40), (60, 36), (80, 40), (50, 30), (72, 30))))
    else:
        lid = f'<path d="M8 46 Q8 12 60 12 Q112 12 112 46 Z" fill="{darker(colour, 0.85)}" stroke="#3e2723" stroke-width="3"/>'
    svg(name, 120, 100, lid + base if opened else base + lid, pivot="0.5 0")


def princess(name, dress):
    body = (f'<path d="M50 58 L82 138 Q50 146 18 138 Z" fill="{dress}" stroke="{darker(dress)}" stroke-width="3" stroke-linejoin="round"/>'
            '<circle cx="50" cy="40" r="22" fill="#ffe0c2" stroke="#c89a70" stroke-width="3"/>'
            '<path d="M28 42 Q24 10 50 14 Q78 12 72 44 Q70 28 50 26 Q32 26 28 42Z" fill="#f6c443"/>'
            '<path d="M36 16 L40 2 L46 12 L50 0 L54 12 L60 2 L64 16 Z" fill="#ffd23f" stroke="#b08a00" stroke-width="2"/>'
            + eyes(44, 42, 4, 14) + mouth(44, 54, 8))
    svg(name, 100, 150, body, pivot="0.5 0", facing="left")


def gate_and_key():
    bars = "".join(f'<rect x="{x}" y="8" width="8" height="192" fill="#78909c" stroke="#37474f" stroke-width="2"/>' for x in (8, 26, 44))
    svg("Gate", 60, 200, '<rect x="0" y="0" width="60" height="12" fill="#455a64"/>' + bars
        + '<rect x="0" y="90" width="60" height="10" fill="#455a64"/><circle cx="30" cy="120" r="9" fill="#ffca28" stroke="#8d6e00" stroke-width="2"/>', pivot="0.5 0")
    svg("Gate_open", 60, 200, '<rect x="0" y="0" width="60" height="16" fill="#455a64"/>'
        + "".join(f'<rect x="{x}" y="8" width="8" height="30" fill="#78909c"/>' for x in (8, 26, 44)), pivot="0.5 0")
    svg("Key", 70, 70, '<circle cx="22" cy="35" r="16" fill="none" stroke="#ffc107" stroke-width="8"/>'
        '<path d="M36 35 L66 35 M56 35 L56 50 M64 35 L64 46" stroke="#ffc107" stroke-width="8" stroke-linecap="round"/>', pivot="0.5 0")


def ui():
    svg("coin", 100, 100, '<circle cx="50" cy="50" r="44" fill="#ffca28" stroke="#c49000" stroke-width="6"/>'
        '<circle cx="50" cy="50" r="30" fill="none" stroke="#ffe082" stroke-width="5"/>'
        '<rect x="44" y="30" width="12" height="40" rx="4" fill="#c49000"/>')
    svg("diamond", 100, 100, '<path d="M20 36 L36 16 L64 16 L80 36 L50 88 Z" fill="#4fc3f7" stroke="#0277bd" stroke-width="5" stroke-linejoin="round"/>'
        '<path d="M20 36 L80 36 M36 16 L44 36 L50 88 L56 36 L64 16" stroke="#b3e5fc" stroke-width="3" fill="none"/>')
    svg("button", 300, 120, '<rect x="4" y="8" width="292" height="108" rx="36" fill="#2e7d32"/>'
        '<rect x="4" y="4" width="292" height="100" rx="36" fill="#43a047" stroke="#1b5e20" stroke-width="4"/>'
        '<rect x="24" y="14" width="252" height="30" rx="15" fill="#fff" opacity="0.25"/>')
    for name, top, edge in (("button_blue", "#1e88e5", "#0d47a1"), ("button_red", "#e53935", "#8e0000"),
                            ("button_yellow", "#fbc02d", "#a07000"), ("button_grey", "#9e9e9e", "#424242")):
        svg(name, 300, 120, f'<rect x="4" y="8" width="292" height="108" rx="36" fill="{edge}"/>'
            f'<rect x="4" y="4" width="292" height="100" rx="36" fill="{top}" stroke="{edge}" stroke-width="4"/>'
            '<rect x="24" y="14" width="252" height="30" rx="15" fill="#fff" opacity="0.25"/>')
    # Scenes put white captions and numbers on panels, so the board is a dark warm wood.
    svg("panel", 400, 400, '<rect x="4" y="4" width="392" height="392" rx="40" fill="#7a4b2f" stroke="#43240f" stroke-width="8"/>'
        '<rect x="24" y="24" width="352" height="352" rx="28" fill="none" stroke="#c98c5a" stroke-width="4"/>')
    svg("panel_dark", 400, 400, '<rect x="4" y="4" width="392" height="392" rx="40" fill="#37306b" stroke="#1d1846" stroke-width="8"/>')
    svg("star", 100, 100, '<path d="M50 6 L62 38 L96 38 L68 58 L80 92 L50 72 L20 92 L32 58 L4 38 L38 38 Z" fill="#ffd54f" stroke="#c49000" stroke-width="4" stroke-linejoin="round"/>')
    svg("icon_sound", 100, 100, '<path d="M14 38 L34 38 L56 18 L56 82 L34 62 L14 62 Z" fill="#fff" stroke="#333" stroke-width="4"/>'
        '<path d="M68 34 Q80 50 68 66 M76 24 Q96 50 76 76" stroke="#fff" stroke-width="6" fill="none" stroke-linecap="round"/>')
    svg("icon_settings", 100, 100, "".join(f'<rect x="44" y="4" width="12" height="24" rx="3" fill="#fff" transform="rotate({a} 50 50)"/>' for a in range(0, 360, 45))
        + '<circle cx="50" cy="50" r="28" fill="#fff"/><circle cx="50" cy="50" r="12" fill="#607d8b"/>')
    svg("wheel", 400, 400, "".join(
        f'<path d="M200 200 L{200 + 190 * c1:.1f} {200 - 190 * s1:.1f} A190 190 0 0 0 {200 + 190 * c2:.1f} {200 - 190 * s2:.1f} Z" fill="{col}" stroke="#fff" stroke-width="4"/>'
        for col, c1, s1, c2, s2 in wheel_slices()) + '<circle cx="200" cy="200" r="196" fill="none" stroke="#8d6e63" stroke-width="8"/>'
        '<circle cx="200" cy="200" r="26" fill="#ffca28" stroke="#8d6e63" stroke-width="6"/>')
    # The rasteriser draws no <text>: the emblem is shapes only, and the scene writes the name.
    battlements = "".join(f'<rect x="{330 + 30 * i}" y="70" width="20" height="26" fill="#b0bec5" stroke="#37474f" stroke-width="4"/>'
                          for i in range(5))
    svg("logo", 800, 300, '<rect x="10" y="40" width="780" height="220" rx="60" fill="#5e35b1" stroke="#311b92" stroke-width="10"/>'
        '<path d="M150 250 L250 60" stroke="#eceff1" stroke-width="16" stroke-linecap="round"/>'
        '<rect x="222" y="88" width="60" height="14" rx="4" fill="#ffb300" transform="rotate(-62 252 95)"/>'
        '<path d="M650 250 L550 60" stroke="#eceff1" stroke-width="16" stroke-linecap="round"/>'
        '<rect x="518" y="88" width="60" height="14" rx="4" fill="#ffb300" transform="rotate(62 548 95)"/>'
        + battlements +
        '<rect x="330" y="94" width="140" height="160" fill="#cfd8dc" stroke="#37474f" stroke-width="5"/>'
        '<path d="M380 254 L380 200 Q400 180 420 200 L420 254 Z" fill="#5d4037"/>'
        '<circle cx="400" cy="140" r="16" fill="#4fc3f7" stroke="#37474f" stroke-width="4"/>'
        '<path d="M350 66 L362 20 L384 46 L400 12 L416 46 L438 20 L450 66 Z" fill="#ffd54f" stroke="#c49000" stroke-width="5" stroke-linejoin="round"/>'
        '<circle cx="400" cy="34" r="6" fill="#e53935"/>'
        '<circle cx="110" cy="150" r="14" fill="#ffd54f"/><circle cx="690" cy="150" r="14" fill="#ffd54f"/>')


def wheel_slices():
    import math
    cols = ["#ef5350", "#ffca28", "#66bb6a", "#42a5f5", "#ab47bc", "#ffa726", "#26c6da", "#ec407a"]
    out = []
    for i, c in enumerate(cols):
        a1, a2 = 2 * math.pi * i / 8, 2 * math.pi * (i + 1) / 8
        out.append((c, math.cos(a1), math.sin(a1), math.cos(a2), math.sin(a2)))
    return out


def main():
    chars = characters()
    for kind, body in chars.items():
        svg("Char_" + kind, 100, 120, body, pivot="0.5 0", facing="left")
    for name, body in plain_enemies().items():
        svg(name, 100, 120, body, pivot="0.5 0", facing="left")
    for kind in ["Bunny", "Daddy", "Flower", "FourArm", "Freddy", "King", "Lizard", "LongArm", "Mommy",
                 "Poppy", "Retile", "SnackeGuy"]:
        svg("Boss_" + kind, 200, 240, boss(kind, chars[kind]), pivot="0.5 0", facing="left", vb="0 0 100 120")
    svg("Boss_Nightmare", 200, 240, boss("Nightmare", nightmare()), pivot="0.5 0", facing="left", vb="0 0 100 120")
    svg("Hero", 100, 132, hero(), pivot="0.5 0", facing="right")
    for family, names in SKINS.items():
        for i, name in enumerate(names):
            svg(name, 60, 120, weapon(family, i), pivot="0.5 0")
    floors()
    scenery()
    items()
    chest("Chest", "#a1887f", "#ffb300", False)
    chest("Chest_open", "#a1887f", "#ffb300", True)
    chest("ChestBonus", "#7e57c2", "#ffd54f", False)
    chest("ChestBonus_open", "#7e57c2", "#ffd54f", True)
    princess("Princess", "#f48fb1")
    princess("PrincessBonus", "#ba68c8")
    gate_and_key()
    ui()
    print(f"wrote {OUT} sprites into {HERE}")


if __name__ == "__main__":
    main()
