#!/usr/bin/env python3
"""Writes the menu, shop, spin wheel, settings and offer art as SVG files into this folder.

Same manner as make_sprites.py: flat fills, a darker edge, a soft white highlight on buttons.
Run it again after changing a design: python3 assets/sprites/make_ui_sprites.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def svg(name, w, h, body, pivot="0.5 0.5"):
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
            f'data-pivot="{pivot}">\n{body}\n</svg>\n')
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(text)


def board(w, h, fill, edge, inner=None, r=40):
    out = (f'<rect x="4" y="10" width="{w - 8}" height="{h - 14}" rx="{r}" fill="{edge}"/>'
           f'<rect x="4" y="4" width="{w - 8}" height="{h - 12}" rx="{r}" fill="{fill}" stroke="{edge}" stroke-width="8"/>')
    if inner:
        out += (f'<rect x="22" y="22" width="{w - 44}" height="{h - 48}" rx="{max(8, r - 14)}" fill="none" '
                f'stroke="{inner}" stroke-width="4"/>')
    return out


def panels():
    svg("panel_offer", 960, 900, board(960, 900, "#4a3f8f", "#231c55", "#7c70c8", 56))
    svg("offer_card", 380, 470,
        board(380, 470, "#fff3d6", "#b0792e", None, 36) +
        '<rect x="26" y="26" width="328" height="250" rx="24" fill="#ffe0a3"/>'
        '<path d="M190 40 L204 80 L246 80 L212 104 L226 146 L190 120 L154 146 L168 104 L134 80 L176 80 Z" '
        'fill="#fff" opacity="0.35"/>'
        '<rect x="26" y="300" width="328" height="120" rx="24" fill="#8d5a2b"/>')
    svg("panel_shop", 1000, 1160, board(1000, 1160, "#5a3a24", "#2f1b0e", "#a87346", 50))
    svg("panel_spin", 1000, 1400, board(1000, 1400, "#37306b", "#1d1846", "#6a5fb8", 56))
    svg("panel_settings", 900, 1000, board(900, 1000, "#37306b", "#1d1846", "#6a5fb8", 56))
    svg("title_ribbon", 760, 150,
        '<path d="M10 40 L80 40 L80 120 L10 120 L40 80 Z" fill="#b71c1c"/>'
        '<path d="M750 40 L680 40 L680 120 L750 120 L720 80 Z" fill="#b71c1c"/>'
        '<rect x="60" y="14" width="640" height="104" rx="20" fill="#e53935" stroke="#8e0000" stroke-width="6"/>'
        '<rect x="84" y="24" width="592" height="22" rx="11" fill="#fff" opacity="0.25"/>')
    svg("shop_item", 900, 190, board(900, 190, "#fff3d6", "#b0792e", None, 30) +
        '<rect x="22" y="18" width="170" height="146" rx="22" fill="#ffe0a3"/>')
    svg("tab", 300, 110,
        '<rect x="4" y="4" width="292" height="130" rx="30" fill="#fff3d6" stroke="#b0792e" stroke-width="6"/>')
    svg("counter_bg", 280, 90, '<rect x="2" y="2" width="276" height="86" rx="43" fill="#000" opacity="0.35"/>')
    svg("menu_banner_strip", 1080, 160, '<rect x="0" y="0" width="1080" height="160" fill="#1d1846" opacity="0.6"/>')


def buttons():
    svg("video_badge", 104, 78,
        '<rect x="4" y="6" width="96" height="68" rx="18" fill="#8e0000"/>'
        '<rect x="4" y="4" width="96" height="64" rx="18" fill="#e53935" stroke="#fff" stroke-width="5"/>'
        '<path d="M42 20 L70 36 L42 52 Z" fill="#fff" stroke="#fff" stroke-width="4" stroke-linejoin="round"/>')
    for name, top, edge in (("side_orange", "#ff9800", "#b35c00"), ("side_blue", "#29b6f6", "#01579b"),
                            ("side_purple", "#ab47bc", "#5e1570"), ("side_green", "#66bb6a", "#1b5e20")):
        svg(name, 170, 170,
            f'<rect x="6" y="14" width="158" height="150" rx="40" fill="{edge}"/>'
            f'<rect x="6" y="6" width="158" height="150" rx="40" fill="{top}" stroke="{edge}" stroke-width="6"/>'
            '<rect x="26" y="18" width="118" height="34" rx="17" fill="#fff" opacity="0.3"/>')
    svg("button_close", 120, 120,
        '<circle cx="60" cy="64" r="54" fill="#8e0000"/><circle cx="60" cy="58" r="54" fill="#e53935" '
        'stroke="#8e0000" stroke-width="6"/><path d="M40 38 L80 78 M80 38 L40 78" stroke="#fff" stroke-width="14" '
        'stroke-linecap="round"/>')
    # The pause button of a level's interface: round, blue, two bars.
    svg("button_pause", 120, 120,
        '<circle cx="60" cy="64" r="54" fill="#01579b"/><circle cx="60" cy="58" r="54" fill="#29b6f6" '
        'stroke="#01579b" stroke-width="6"/><rect x="38" y="34" width="15" height="48" rx="5" fill="#fff"/>'
        '<rect x="67" y="34" width="15" height="48" rx="5" fill="#fff"/>')
    svg("level_tile", 170, 170,
        '<rect x="6" y="14" width="158" height="150" rx="30" fill="#0d47a1"/>'
        '<rect x="6" y="6" width="158" height="150" rx="30" fill="#1e88e5" stroke="#0d47a1" stroke-width="6"/>'
        '<rect x="24" y="18" width="122" height="30" rx="15" fill="#fff" opacity="0.25"/>')
    svg("tick", 80, 80, '<circle cx="40" cy="40" r="36" fill="#43a047" stroke="#fff" stroke-width="6"/>'
        '<path d="M22 42 L36 56 L60 28" stroke="#fff" stroke-width="10" fill="none" stroke-linecap="round" '
        'stroke-linejoin="round"/>')


def icons():
    # The shop's picture of the bare-handed hero: a raised fist.
    svg("default", 100, 100,
        '<rect x="30" y="60" width="34" height="34" rx="8" fill="#e0533d" stroke="#8e2a1c" stroke-width="4"/>'
        '<rect x="22" y="20" width="52" height="44" rx="16" fill="#ffd7b5" stroke="#b5835a" stroke-width="4"/>'
        '<path d="M34 22 L34 40 M46 20 L46 40 M58 22 L58 40" stroke="#b5835a" stroke-width="4" stroke-linecap="round"/>'
        '<path d="M72 34 Q84 38 74 52" stroke="#b5835a" stroke-width="4" fill="#ffd7b5"/>')
    # Shop: a bag with a coin mark.
    svg("icon_shop", 100, 100,
        '<path d="M34 34 Q34 12 50 12 Q66 12 66 34" stroke="#fff" stroke-width="7" fill="none"/>'
        '<path d="M16 32 L84 32 L78 90 L22 90 Z" fill="#fff" stroke="#5d4037" stroke-width="4" stroke-linejoin="round"/>'
        '<circle cx="50" cy="60" r="15" fill="#ffca28" stroke="#c49000" stroke-width="4"/>')
    # Spin: a small wheel.
    parts = []
    colours = ["#ef5350", "#ffca28", "#66bb6a", "#42a5f5"]
    for i in range(8):
        a0, a1 = math.radians(i * 45 - 90), math.radians(i * 45 - 45)
        x0, y0 = 50 + 40 * math.cos(a0), 50 + 40 * math.sin(a0)
        x1, y1 = 50 + 40 * math.cos(a1), 50 + 40 * math.sin(a1)
        parts.append(f'<path d="M50 50 L{x0:.1f} {y0:.1f} A40 40 0 0 1 {x1:.1f} {y1:.1f} Z" fill="{colours[i % 4]}"/>')
    svg("icon_spin", 100, 100, "".join(parts) +
        '<circle cx="50" cy="50" r="42" fill="none" stroke="#fff" stroke-width="6"/>'
        '<circle cx="50" cy="50" r="9" fill="#fff"/><path d="M40 2 L60 2 L50 20 Z" fill="#fff"/>')
    svg("icon_levels", 100, 100, "".join(
        f'<rect x="{12 + 27 * (i % 3)}" y="{12 + 27 * (i // 3)}" width="22" height="22" rx="5" fill="#fff"/>'
        for i in range(9)))
    svg("icon_music", 100, 100,
        '<path d="M38 72 L38 20 L80 12 L80 64" stroke="#fff" stroke-width="8" fill="none" stroke-linejoin="round"/>'
        '<ellipse cx="28" cy="74" rx="14" ry="11" fill="#fff"/><ellipse cx="70" cy="66" rx="14" ry="11" fill="#fff"/>')
    svg("icon_vibration", 100, 100,
        '<rect x="32" y="14" width="36" height="72" rx="8" fill="#fff"/><rect x="38" y="24" width="24" height="48" '
        'rx="3" fill="#37306b"/><path d="M20 30 L12 40 L20 50 L12 60 L20 70 M80 30 L88 40 L80 50 L88 60 L80 70" '
        'stroke="#fff" stroke-width="5" fill="none" stroke-linecap="round" stroke-linejoin="round"/>')
    svg("icon_play", 100, 100, '<path d="M30 16 L84 50 L30 84 Z" fill="#fff" stroke="#fff" stroke-width="8" '
        'stroke-linejoin="round"/>')


def hand():
    # The tutorial's pointing hand: the fingertip is the pivot, so the hand stands at what it
    # points at. A light glove with a dark edge reads on sky, brick and grass alike.
    edge = 'stroke="#3b2a20" stroke-width="6" stroke-linejoin="round"'
    svg("tutorial_hand", 120, 150,
        f'<rect x="36" y="6" width="24" height="84" rx="12" fill="#ffffff" {edge}/>'
        f'<path d="M30 70 Q30 60 40 60 L98 60 Q108 60 108 72 L108 112 Q108 132 88 134 L50 134 Q28 132 24 110 '
        f'L14 86 Q10 74 22 72 Q30 72 34 82 Z" fill="#ffffff" {edge}/>'
        '<path d="M62 64 L62 84 M78 64 L78 86 M94 66 L94 86" stroke="#3b2a20" stroke-width="5" '
        'stroke-linecap="round"/>'
        f'<rect x="44" y="128" width="58" height="18" rx="6" fill="#2f7fd8" {edge}/>',
        pivot="0.4 0.96")


def wheel():
    # Eight pieces, piece i centred i * 45 degrees anticlockwise from the top, as the wheel
    # control lays them out.
    colours = ["#ef5350", "#ffca28", "#66bb6a", "#42a5f5", "#ab47bc", "#ffa726", "#26c6da", "#ec407a"]
    parts = []
    c, r = 300, 280
    for i in range(8):
        centre = 90 + i * 45  # degrees, anticlockwise from the x axis (screen y down: flip)
        a0, a1 = math.radians(centre - 22.5), math.radians(centre + 22.5)
        x0, y0 = c + r * math.cos(a0), c - r * math.sin(a0)
        x1, y1 = c + r * math.cos(a1), c - r * math.sin(a1)
        parts.append(f'<path d="M{c} {c} L{x0:.1f} {y0:.1f} A{r} {r} 0 0 0 {x1:.1f} {y1:.1f} Z" '
                     f'fill="{colours[i]}" stroke="#fff" stroke-width="5"/>')
    studs = "".join(
        f'<circle cx="{c + 292 * math.cos(math.radians(22.5 + 45 * i)):.1f}" '
        f'cy="{c - 292 * math.sin(math.radians(22.5 + 45 * i)):.1f}" r="9" fill="#fff59d"/>' for i in range(8))
    svg("spin_wheel", 600, 600,
        f'<circle cx="{c}" cy="{c}" r="296" fill="#6d4c41" stroke="#3e2723" stroke-width="8"/>' + "".join(parts) +
        studs + f'<circle cx="{c}" cy="{c}" r="50" fill="#ffca28" stroke="#8d6e63" stroke-width="8"/>'
        f'<circle cx="{c}" cy="{c}" r="18" fill="#fff" opacity="0.6"/>')
    svg("wheel_pointer", 120, 150,
        '<path d="M14 14 L106 14 L60 140 Z" fill="#8e0000" transform="translate(0 6)"/>'
        '<path d="M14 10 L106 10 L60 136 Z" fill="#e53935" stroke="#fff" stroke-width="7" stroke-linejoin="round"/>'
        '<circle cx="60" cy="40" r="12" fill="#fff"/>')
    svg("wheel_stand", 420, 140,
        '<path d="M90 0 L330 0 L400 130 L20 130 Z" fill="#5d4037" stroke="#3e2723" stroke-width="8" '
        'stroke-linejoin="round"/><rect x="40" y="112" width="340" height="24" rx="10" fill="#3e2723"/>')


def menu():
    # The menu's backdrop: a castle yard at dusk, hills and a skyline, drawn once behind the hero.
    hills = ('<path d="M0 1250 Q200 1120 420 1200 T820 1180 T1080 1150 L1080 1920 L0 1920 Z" fill="#5e8f4a"/>'
             '<path d="M0 1380 Q260 1290 540 1360 T1080 1330 L1080 1920 L0 1920 Z" fill="#4a7a3a"/>')
    towers = ""
    for x, w, h in ((60, 120, 420), (250, 90, 330), (780, 110, 380), (930, 120, 460)):
        top = 1260 - h
        towers += (f'<rect x="{x}" y="{top}" width="{w}" height="{h}" fill="#6b5b95" opacity="0.55"/>'
                   + "".join(f'<rect x="{x + i * w / 4}" y="{top - 22}" width="{w / 8}" height="24" '
                             f'fill="#6b5b95" opacity="0.55"/>' for i in range(4))
                   + f'<rect x="{x + w / 2 - 12}" y="{top + 60}" width="24" height="40" rx="12" fill="#ffe082" '
                     f'opacity="0.7"/>')
    clouds = "".join(f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{rx * 0.35}" fill="#fff" opacity="0.5"/>'
                     for x, y, rx in ((180, 260, 120), (820, 180, 150), (600, 420, 90), (140, 640, 80)))
    # The sky in bands, deep at the top and warm at the horizon.
    top, mid, low = (0x3b, 0x2c, 0x85), (0x8e, 0x6c, 0xc9), (0xf7, 0xb2, 0x7a)
    bands = []
    for i in range(24):
        k = i / 23
        a, b, t = (top, mid, k / 0.6) if k < 0.6 else (mid, low, (k - 0.6) / 0.4)
        c = "#%02x%02x%02x" % tuple(int(a[j] + (b[j] - a[j]) * t) for j in range(3))
        bands.append(f'<rect x="0" y="{i * 56}" width="1080" height="58" fill="{c}"/>')
    stars = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#fff" opacity="0.7"/>'
                    for x, y, r in ((90, 90, 3), (300, 150, 2), (470, 60, 3), (700, 110, 2), (980, 70, 3),
                                    (860, 300, 2), (40, 380, 2), (1020, 480, 2)))
    svg("menu_backdrop", 1080, 1920,
        '<rect width="1080" height="1920" fill="#f7b27a"/>' + "".join(bands) + stars + clouds + towers + hills +
        '<rect x="0" y="1560" width="1080" height="360" fill="#3d6a2f"/>'
        '<path d="M0 1560 L1080 1560" stroke="#2c4f22" stroke-width="10"/>', pivot="0.5 0.5")
    svg("podium", 420, 140,
        '<ellipse cx="210" cy="96" rx="200" ry="40" fill="#3e2723"/>'
        '<ellipse cx="210" cy="70" rx="200" ry="46" fill="#8d6e63" stroke="#4e342e" stroke-width="8"/>'
        '<ellipse cx="210" cy="62" rx="150" ry="26" fill="#a1887f"/>', pivot="0.5 0.5")


if __name__ == "__main__":
    panels()
    buttons()
    icons()
    wheel()
    menu()
    hand()
