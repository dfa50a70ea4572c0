#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes a folder of real photographs for the benchmarks: crops of the photographic
wallpapers that Debian's lomiri-wallpapers packages install, saved as JPEG.

    apt-get install -y python3-pil lomiri-wallpapers-20.04 lomiri-wallpapers-16.04
    /usr/bin/python3 bench/make_photo_library.py OUTDIR [--count 1000] [--size 1600x1200]
                     [--portrait-share 0.1] [--quality 90] [--seed 2026]

Sources: every JPEG or PNG over 150 kB under /usr/share/backgrounds, /usr/share/wallpapers and
/usr/share/lomiri (19 wallpapers from the two packages above), or under the folders given
colon-separated in $PHOTO_SOURCES. Each photo is a random crop (a quarter to three fifths of the
wallpaper's short side) scaled to the size asked for, so a thousand photos from 19 wallpapers
still differ from each other.

A share of the photos (--portrait-share; every tenth by default) are portraits, stored as phones
store them: the upright picture is HEIGHT x WIDTH, the file holds it turned on its side
(WIDTH x HEIGHT) with the EXIF orientation 6, which tells readers to turn it back upright.

The photos are named photo00000.jpg, photo00001.jpg, ... in the order they were made; the same
arguments and sources give the same photos. Real photographs decode about three times faster
than noise and have smooth areas and edges: judge speed on them, not on synthetic noise.
"""
import argparse
import glob
import os
import random
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit("PIL is missing: apt-get install python3-pil, and run this with /usr/bin/python3")

Image.MAX_IMAGE_PIXELS = None
ORIENTATION = 0x0112
TURNED_LEFT = 6  # the stored picture is turned left: readers turn it 90 degrees clockwise


def size_pair(text):
    try:
        w, h = (int(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("expected WIDTHxHEIGHT, got %r" % text)
    if w < 16 or h < 16 or w > 20000 or h > 20000:
        raise argparse.ArgumentTypeError("each side from 16 to 20000 pixels, got %r" % text)
    return w, h


def share(text):
    v = float(text)
    if not 0 <= v <= 1:
        raise argparse.ArgumentTypeError("a share from 0 to 1, got %r" % text)
    return v


def sources():
    roots = os.environ.get("PHOTO_SOURCES", "/usr/share/backgrounds:/usr/share/wallpapers:/usr/share/lomiri")
    found = set()
    for root in roots.split(":"):
        for path in glob.glob(os.path.join(root, "**", "*"), recursive=True):
            if path.lower().endswith((".jpg", ".jpeg", ".png")) and os.path.getsize(path) > 150_000:
                found.add(path)
    return sorted(found)


def crop(picture, aspect, rng):
    """A random crop of `picture` with width / height = aspect."""
    sw, sh = picture.size
    side = min(sw, sh) * rng.uniform(0.25, 0.6)
    ch = int(min(side, sw / aspect)) if aspect >= 1 else int(side)
    cw = int(ch * aspect)
    if cw > sw:
        cw, ch = sw, int(sw / aspect)
    x, y = rng.randrange(0, sw - cw + 1), rng.randrange(0, sh - ch + 1)
    return picture.crop((x, y, x + cw, y + ch))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir")
    parser.add_argument("--count", type=int, default=1000, help="how many photos (default 1000)")
    parser.add_argument("--size", type=size_pair, default=(1600, 1200),
                        help="WIDTHxHEIGHT of a landscape photo (default 1600x1200)")
    parser.add_argument("--portrait-share", type=share, default=0.1,
                        help="share of portrait photos with an orientation tag (default 0.1)")
    parser.add_argument("--quality", type=int, default=90, help="JPEG quality (default 90)")
    parser.add_argument("--seed", type=int, default=2026, help="seed of the crops (default 2026)")
    a = parser.parse_args()
    if a.count < 1:
        parser.error("--count must be at least 1")

    src = sources()
    if not src:
        sys.exit("no photographs found: install the wallpaper packages (see --help) or set PHOTO_SOURCES")
    os.makedirs(a.outdir, exist_ok=True)
    rng = random.Random(a.seed)
    w, h = a.size
    per = -(-a.count // len(src))  # photos per wallpaper, spread evenly
    portraits = 0
    k = 0
    for path in src:
        if k >= a.count:
            break
        picture = Image.open(path).convert("RGB")
        for _ in range(per):
            if k >= a.count:
                break
            name = os.path.join(a.outdir, "photo%05d.jpg" % k)
            # Portraits spread evenly: photo k is one when the running share falls behind.
            portrait = portraits < int((k + 1) * a.portrait_share + 1e-9)
            if portrait:
                upright = crop(picture, h / w, rng).resize((h, w), Image.BICUBIC)
                exif = Image.Exif()
                exif[ORIENTATION] = TURNED_LEFT
                # Stored turned left (W x H); orientation 6 turns it back to H x W.
                upright.transpose(Image.Transpose.ROTATE_90).save(name, quality=a.quality, exif=exif)
                portraits += 1
            else:
                crop(picture, w / h, rng).resize((w, h), Image.BICUBIC).save(name, quality=a.quality)
            k += 1
    print("%d photos (%d portraits) of %dx%d in %s from %d wallpapers" % (k, portraits, w, h, a.outdir, len(src)))


if __name__ == "__main__":
    main()
