#!/usr/bin/env python3
"""Makes the page around the linked game in the browser build's site folder.

    make-site.py ROOT SITE
    make-site.py --worker SITE      only the service worker, for the files SITE holds now

ROOT is the project, SITE the folder towerhero.{js,wasm,data} were linked into. Writes the page
(platform/web/page), the sounds as MP3 (the game's WAVs through LAME), the app's icons (the
hero's own art through librsvg), the web app manifest, the font the desktop draws with cut down
to the characters the game can show (fonttools), and last the service worker, which holds the
list of every file of this build with its SHA-256 and a build name made from them: a new build
is a new worker, which keeps its files in a cache of its own name.

Work whose output is newer than its input is not done again.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# The desktop's face for Japanese, Korean and Chinese (fonts-noto-cjk), the collection's first.
FONT_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
# The game's colours: the page's background and the icons' ground.
THEME = "#1c1730"
ICON_GROUND = "#5fb4e8"
ICON_SIZES = (192, 512)


def fresh(out, *inputs):
    """Whether `out` exists and is newer than every input."""
    if not os.path.exists(out):
        return False
    t = os.path.getmtime(out)
    return all(os.path.getmtime(i) <= t for i in inputs)


def write_if_changed(path, data):
    """Writes `data` (bytes) unless the file already holds it, so its time moves only on change."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def sounds(root, site):
    """Every sound of assets/sounds as site/sound-NAME.mp3; the names, sorted."""
    src = os.path.join(root, "assets", "sounds")
    names = []
    for f in sorted(os.listdir(src)):
        if not f.endswith(".wav"):
            continue
        name = f[: -len(".wav")]
        names.append(name)
        wav = os.path.join(src, f)
        mp3 = os.path.join(site, "sound-%s.mp3" % name)
        if fresh(mp3, wav):
            continue
        # Mono at the clips' own 22 kHz; VBR around 64 kbit/s is far past what these
        # synthesised sounds need. LAME writes the encoder delay in its header, which the
        # browsers read to trim it, so the music loops without a gap.
        tmp = mp3 + ".tmp"
        subprocess.run(["lame", "--quiet", "-m", "m", "-V", "6", wav, tmp], check=True)
        os.replace(tmp, mp3)
    for f in os.listdir(site):
        m = re.fullmatch(r"sound-(.+)\.mp3", f)
        if m and m.group(1) not in names:
            os.remove(os.path.join(site, f))
    return names


def icons(root, site):
    """The app's icons: the hero on the sky's blue, kept inside the middle so that a launcher's
    mask (a circle, a rounded square) never cuts him."""
    hero = os.path.join(root, "assets", "sprites", "Hero.svg")
    with open(hero, encoding="utf-8") as f:
        art = f.read()
    m = re.search(r"<svg\b([^>]*)>(.*)</svg>", art, re.S)
    box = re.search(r'viewBox="([^"]+)"', m.group(1)).group(1)
    _, _, w, h = (float(v) for v in box.split())
    # The hero 60 % of the icon's height, centred: inside the 80 % circle every mask keeps.
    scale = 0.6 * 100 / h
    iw, ih = w * scale, h * scale
    svg = (
        '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
        '<rect width="100" height="100" fill="%s"/>'
        '<ellipse cx="50" cy="81" rx="26" ry="5" fill="#000" fill-opacity="0.18"/>'
        '<svg x="%.3f" y="%.3f" width="%.3f" height="%.3f" viewBox="%s">%s</svg></svg>'
        % (ICON_GROUND, (100 - iw) / 2, (100 - ih) / 2 + 2, iw, ih, box, m.group(2))
    )
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "icon.svg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(svg)
        for size in ICON_SIZES:
            name = "icon-%d.png" % size
            png = os.path.join(site, name)
            out.append((name, size))
            if fresh(png, hero, __file__):
                continue
            subprocess.run(
                ["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png + ".tmp", src], check=True
            )
            os.replace(png + ".tmp", png)
    return out


def manifest(site, icon_list):
    icons_json = []
    for name, size in icon_list:
        for purpose in ("any", "maskable"):
            icons_json.append(
                {"src": name, "sizes": "%dx%d" % (size, size), "type": "image/png", "purpose": purpose}
            )
    data = {
        "name": "Tower Hero",
        "short_name": "Tower Hero",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": THEME,
        "theme_color": THEME,
        "icons": icons_json,
    }
    write_if_changed(os.path.join(site, "manifest.webmanifest"), (json.dumps(data, indent=2) + "\n").encode())


def shown_characters(root):
    """Every character the game may draw: printable ASCII (numbers, the level files' names) and
    whatever else the game's sources and resources hold."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for d in ("game", "content", "platform", "TovrenSdk", "assets/Resources", "assets/strings"):
        for base, _, files in os.walk(os.path.join(root, d)):
            for f in files:
                if not f.endswith((".cpp", ".h", ".json", ".txt", ".html")):
                    continue
                with open(os.path.join(base, f), encoding="utf-8", errors="ignore") as fh:
                    chars.update(c for c in fh.read() if ord(c) > 0x7F and c.isprintable())
    return "".join(sorted(chars))


def is_cjk(c):
    """The characters the page's CSS leaves to the Japanese, Korean and Chinese face."""
    o = ord(c)
    return 0x2E80 <= o <= 0x9FFF or 0xAC00 <= o <= 0xD7AF or 0xF900 <= o <= 0xFFEF


def font(root, site, source=FONT, name="towerhero-font.woff2", cjk=False, extra=()):
    out = os.path.join(site, name)
    text = "".join(c for c in shown_characters(root) if is_cjk(c) == cjk)
    stamp = out + ".chars"
    same_chars = os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == text
    if same_chars and fresh(out, source, __file__):
        return
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
        f.write(text)
        chars = f.name
    try:
        subprocess.run(
            ["pyftsubset", source, "--text-file=" + chars, "--flavor=woff2", "--layout-features=kern",
             "--output-file=" + out + ".tmp", *extra],
            check=True,
        )
    finally:
        os.remove(chars)
    os.replace(out + ".tmp", out)
    with open(stamp, "w", encoding="utf-8") as f:
        f.write(text)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


PREVIEW = "preview.html"
WORKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page", "towerhero-sw.js")


def worker(site, files):
    """Writes the service worker for `files` of `site`; the build's name."""
    listed = {f: sha256(os.path.join(site, f)) for f in files}
    build = hashlib.sha256(json.dumps(listed, sort_keys=True).encode()).hexdigest()[:16]
    with open(WORKER, encoding="utf-8") as f:
        text = f.read()
    text = text.replace('"@BUILD@"', json.dumps({"name": build, "files": listed}, sort_keys=True))
    write_if_changed(os.path.join(site, "towerhero-sw.js"), text.encode())
    return build


def listed_files(site):
    """The files of the last build made in `site`, as its worker lists them."""
    with open(os.path.join(site, "towerhero-sw.js"), encoding="utf-8") as f:
        m = re.search(r"var BUILD = (\{.*\});", f.read())
    return sorted(json.loads(m.group(1))["files"])


def main():
    if sys.argv[1] == "--worker":
        site = sys.argv[2]
        print(worker(site, listed_files(site)))
        return
    root, site = sys.argv[1], sys.argv[2]
    page = os.path.join(root, "platform", "web", "page")
    names = sounds(root, site)
    icon_list = icons(root, site)
    manifest(site, icon_list)
    font(root, site)
    font(root, site, FONT_CJK, "towerhero-font-cjk.woff2", True, ("--font-number=0",))

    # What the first frame waits for, as the browser counts it (after decompression), for the
    # page's loading bar; and the sounds it fetches after.
    first = {f: os.path.getsize(os.path.join(site, f)) for f in ("towerhero.wasm", "towerhero.data")}
    with open(os.path.join(page, "index.html"), encoding="utf-8") as f:
        html = f.read()
    html = html.replace("@FIRST_BYTES@", str(sum(first.values()))).replace("@SOUNDS@", " ".join(names))
    write_if_changed(os.path.join(site, "index.html"), html.encode())
    # The level editor's preview: the same page, marked, and never one of the files the service
    # worker keeps (a start offline is the player's game, not a preview).
    write_if_changed(os.path.join(site, PREVIEW), html.replace("<html ", "<html data-preview ", 1).encode())
    for f in sorted(os.listdir(page)):
        if f in ("index.html", "towerhero-sw.js"):
            continue
        with open(os.path.join(page, f), "rb") as fh:
            write_if_changed(os.path.join(site, f), fh.read())

    files = ["index.html", "towerhero-page.js", "towerhero-page.css", "towerhero.js", "towerhero.wasm",
             "towerhero.data", "manifest.webmanifest", "towerhero-font.woff2", "towerhero-font-cjk.woff2"]
    files += [n for n, _ in icon_list]
    files += ["sound-%s.mp3" % n for n in names]
    build = worker(site, files)
    print("Build %s: %d files" % (build, len(files)))


if __name__ == "__main__":
    tools = ("lame", "rsvg-convert", "pyftsubset")
    if sys.argv[1:2] != ["--worker"] and not all(shutil.which(t) for t in tools):
        sys.exit("make-site.py needs lame, rsvg-convert and pyftsubset: run scripts/web")
    main()
