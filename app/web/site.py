#!/usr/bin/env python3
"""Finishes the browser page after the game is linked into SITE/index.js, .wasm, .data.

    site.py SITE WEB_DIR ICON_DIR FONT_LICENCE STORE_LINK LATE_LIST MUSIC

Packs the files LATE_LIST names (one path a line: the play area's assets) into
SITE/play.data, one after another, and copies MUSIC (the menu's music) to
SITE/music.mp3: the page fetches both once the game has started.
Writes SITE/index.html (WEB_DIR/page.html with the files' sizes, play.data's contents,
the music's name and the store link),
copies the manifest, the icons from ICON_DIR and the font's licence, writes the
service worker SITE/sw.js (WEB_DIR/service-worker.js with this build's files and their
hashes), and a brotli (.br) and gzip (.gz) copy beside every file where it is smaller.
The same inputs give the same bytes, wherever the build folder is.
"""
import base64
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

# What the page downloads before the game starts, under its progress bar.
GAME_FILES = ["index.js", "index.wasm", "index.data"]
ICONS = ["icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]
# The assets the menu does not need, fetched while it shows.
LATE_FILE = "play.data"
# The menu's music, fetched after the first frame (nothing plays it before the first touch).
MUSIC_FILE = "music.mp3"
# Files of a build that a played game needs offline.
OFFLINE_FILES = ["index.html", "manifest.webmanifest"] + GAME_FILES + [LATE_FILE, MUSIC_FILE] + ICONS


def read(path):
    with open(path, "rb") as fh:
        return fh.read()


def write_if_changed(path, data):
    """Leaves a file that already holds these bytes alone (its time too)."""
    if os.path.exists(path) and read(path) == data:
        return
    with open(path, "wb") as fh:
        fh.write(data)


def fixed_package_id(site):
    """The data file's id in index.js is random at every link; make it the data's hash."""
    path = os.path.join(site, "index.js")
    script = read(path).decode("utf-8")
    digest = hashlib.sha256(read(os.path.join(site, "index.data"))).hexdigest()
    uuid = "%s-%s-%s-%s-%s" % (digest[0:8], digest[8:12], digest[12:16], digest[16:20], digest[20:32])
    fixed, count = re.subn(r'"package_uuid":\s*"[0-9a-fA-F-]+"', '"package_uuid":"%s"' % uuid, script)
    if count != 1:
        sys.exit("site.py: index.js: expected one package_uuid, found %d" % count)
    write_if_changed(path, fixed.encode("utf-8"))


def late_data(site, late_list):
    """Writes play.data; returns its contents, [name, bytes] in the order they follow."""
    with open(late_list, encoding="utf-8") as fh:
        paths = [line.rstrip("\n") for line in fh if line.strip()]
    contents, data = [], b""
    for path in paths:
        content = read(path)
        contents.append([os.path.basename(path), len(content)])
        data += content
    write_if_changed(os.path.join(site, LATE_FILE), data)
    return contents


def music(site, path):
    """Copies the menu's music to SITE/music.mp3; returns its asset name."""
    write_if_changed(os.path.join(site, MUSIC_FILE), read(path))
    return os.path.basename(path)


def page(site, web_dir, store_link, late_contents, music_name):
    settings = {
        "files": {name: os.path.getsize(os.path.join(site, name)) for name in GAME_FILES},
        "late": {"file": LATE_FILE, "bytes": os.path.getsize(os.path.join(site, LATE_FILE)),
                 "contents": late_contents},
        "music": {"file": MUSIC_FILE, "bytes": os.path.getsize(os.path.join(site, MUSIC_FILE)),
                  "name": music_name},
        "storeLink": store_link,
    }
    text = read(os.path.join(web_dir, "page.html")).decode("utf-8")
    if text.count("@SITE@") != 1:
        sys.exit("site.py: page.html: expected one @SITE@")
    write_if_changed(os.path.join(site, "index.html"),
                     text.replace("@SITE@", json.dumps(settings, sort_keys=True)).encode("utf-8"))


def service_worker(site, web_dir):
    files = {}
    for name in OFFLINE_FILES:
        digest = hashlib.sha256(read(os.path.join(site, name))).digest()
        files[name] = "sha256-" + base64.b64encode(digest).decode("ascii")
    build = hashlib.sha256(json.dumps(files, sort_keys=True).encode("utf-8")).hexdigest()[:16]
    text = read(os.path.join(web_dir, "service-worker.js")).decode("utf-8")
    text = text.replace("@BUILD@", build).replace("@FILES@", json.dumps(files, indent=2, sort_keys=True))
    write_if_changed(os.path.join(site, "sw.js"), text.encode("utf-8"))
    return build


def compress(site):
    """A .br and a .gz beside each file where they are smaller; stale copies go."""
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if name.endswith((".br", ".gz")) or not os.path.isfile(path):
            continue
        if all(os.path.exists(path + suffix) and os.path.getmtime(path + suffix) >= os.path.getmtime(path)
               for suffix in (".br", ".gz")):
            continue  # compressed since it last changed
        raw = read(path)
        brotli = subprocess.run(["brotli", "--best", "--stdout", path], check=True,
                                stdout=subprocess.PIPE).stdout
        gzipped = gzip.compress(raw, compresslevel=9, mtime=0)
        for suffix, packed in ((".br", brotli), (".gz", gzipped)):
            if len(packed) < len(raw):
                write_if_changed(path + suffix, packed)
                os.utime(path + suffix)  # compressed since the file last changed
            elif os.path.exists(path + suffix):
                os.remove(path + suffix)

def remove_strays(site):
    """Files an older build left behind (the site holds exactly what this script makes)."""
    known = set(OFFLINE_FILES + ["sw.js", "font-licence.txt"])
    for name in os.listdir(site):
        if (name[:-3] if name.endswith((".br", ".gz")) else name) not in known:
            path = os.path.join(site, name)
            if os.path.isfile(path):
                os.remove(path)


def main():
    if len(sys.argv) != 8:
        sys.exit("usage: site.py SITE WEB_DIR ICON_DIR FONT_LICENCE STORE_LINK LATE_LIST MUSIC")
    site, web_dir, icon_dir, licence, store_link, late_list, music_path = sys.argv[1:]
    if shutil.which("brotli") is None:
        sys.exit("site.py: brotli is not installed (apt-get install brotli; scripts/web installs it)")
    for name in GAME_FILES:
        if not os.path.isfile(os.path.join(site, name)):
            sys.exit("site.py: %s is missing: link the game first" % os.path.join(site, name))
    fixed_package_id(site)
    write_if_changed(os.path.join(site, "manifest.webmanifest"), read(os.path.join(web_dir, "manifest.webmanifest")))
    for icon in ICONS:
        write_if_changed(os.path.join(site, icon), read(os.path.join(icon_dir, icon)))
    write_if_changed(os.path.join(site, "font-licence.txt"), read(licence))
    page(site, web_dir, store_link, late_data(site, late_list), music(site, music_path))
    service_worker(site, web_dir)
    remove_strays(site)
    compress(site)


if __name__ == "__main__":
    main()
