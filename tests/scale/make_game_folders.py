#!/usr/bin/env python3
"""Writes an old and a new release of a large game folder, the same bytes for the same seed.

Usage: make_game_folders.py OUT_DIR [--seed N] [--scale F]

OUT_DIR/old and OUT_DIR/new hold, at scale 1, about 200 000 files and 50 GB each: small files in a
deep tree (some changed, added, removed, moved, one folder renamed) and packs of several GiB (most
unchanged, a few edited in places, one moved, one removed, one added). Packs are sparse: holes with
islands of real bytes, so they take a few MiB of disk each. Files that do not change are hard links
from new/ to old/, so the new release costs only what differs. --scale shrinks counts and sizes for
a quick run. Prints one line per release: files, bytes, disk used.
"""
import argparse
import os
import random
import sys

KIB, MIB, GIB = 1 << 10, 1 << 20, 1 << 30

# (path, size) of packs the same in both releases.
KEPT_PACKS = [("packs/world_%02d.pak" % i, s * GIB) for i, s in enumerate([6, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2])]
EDITED_PACKS = [("packs/world_edits.pak", 1 * GIB), ("packs/patch_003.pak", 384 * MIB)]
MOVED_PACK = ("packs/movies/intro.bik", "movies/intro.bik", 768 * MIB)
REMOVED_PACK = ("packs/legacy_audio.pak", 2 * GIB)
ADDED_PACK = ("packs/dlc_01.pak", 512 * MIB)

# Islands of real bytes in a pack: ISLAND bytes every STRIDE.
STRIDE, ISLAND = 64 * MIB, 64 * KIB

AREAS = ["data", "textures", "sounds", "maps", "scripts", "ui", "locale", "shaders", "models", "config"]
WORDS = ("actor anim bone cache cell chunk decal entity fog font frame glyph grid hull input item "
         "layer light lod loot mesh mip node npc path prop quest ragdoll rig route scene shadow sky "
         "slot sound spawn sprite state table terrain tile trigger vertex voice water weapon wind zone").split()


def rng(seed, *key):
    return random.Random("%d:%s" % (seed, ":".join(map(str, key))))


def text_pool(seed):
    r = rng(seed, "text")
    words = []
    size = 0
    while size < 4 * MIB:
        w = r.choice(WORDS) + r.choice([" ", " ", " ", " = %d\n" % r.randrange(1000), "_", "\n"])
        words.append(w)
        size += len(w)
    return "".join(words).encode()


def small_content(seed, index, size, pool):
    r = rng(seed, "file", index)
    if r.random() < 0.4:  # scripts, configs, text: compressible
        at = r.randrange(len(pool) - size)
        return pool[at:at + size]
    return r.randbytes(size)


def small_size(r):
    if r.random() < 0.88:
        return int(64 * (8 * KIB / 64) ** r.random())
    return int(8 * KIB * (16) ** r.random())


def make_tree(seed, count):
    """Folder paths of a deep tree, parents before children."""
    r = rng(seed, "tree")
    folders = [(a, 1) for a in AREAS]
    while len(folders) < count:
        parent, depth = folders[r.randrange(len(folders))]
        if depth >= 8:
            continue
        name = "%s_%d" % (r.choice(WORDS), r.randrange(100))
        folders.append(("%s/%s" % (parent, name), depth + 1))
    return sorted({f for f, _ in folders})


def edit(r, data):
    """A few small changes: overwritten spans, an insertion, sometimes an appended tail."""
    data = bytearray(data)
    for _ in range(r.randrange(1, 4)):
        if not data:
            break
        at = r.randrange(len(data))
        n = min(r.randrange(1, 64), len(data) - at)
        data[at:at + n] = r.randbytes(n)
    at = r.randrange(len(data) + 1)
    data[at:at] = r.randbytes(r.randrange(1, 200))
    if r.random() < 0.3:
        data += r.randbytes(r.randrange(1, 4 * KIB))
    return bytes(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_pack(path, size, seed, key, edits=()):
    """A sparse pack: islands of bytes from (seed, key) every STRIDE; edits are (offset, bytes)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    r = rng(seed, "pack", key)
    with open(path, "wb") as f:
        f.truncate(size)
        for at in range(0, size, STRIDE):
            f.seek(at)
            f.write(r.randbytes(min(ISLAND, size - at)))
        for at, data in edits:
            f.seek(at)
            f.write(data)


def pack_edits(seed, key, size):
    """Small changes to a pack: some islands touched, bytes where a hole was, a longer tail."""
    r = rng(seed, "pack-edits", key)
    edits = []
    for _ in range(6):
        island = r.randrange(max(1, size // STRIDE)) * STRIDE
        edits.append((island + r.randrange(ISLAND - 4 * KIB), r.randbytes(r.randrange(16, 4 * KIB))))
    for _ in range(3):
        edits.append((r.randrange(size - 256 * KIB), r.randbytes(r.randrange(KIB, 256 * KIB))))
    tail = r.randbytes(2 * MIB)
    return edits, size + len(tail), tail


def link(old_root, new_root, path):
    target = os.path.join(new_root, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    os.link(os.path.join(old_root, path), target)


def generate(out, seed, scale):
    old_root, new_root = os.path.join(out, "old"), os.path.join(out, "new")
    for root in (old_root, new_root):
        if os.path.exists(root):
            sys.exit("%s exists already" % root)
    pool = text_pool(seed)
    count = max(100, int(200000 * scale))
    folders = make_tree(seed, max(20, count // 40))
    pack = lambda size: max(4 * MIB, int(size * scale)) if scale < 1 else size  # noqa: E731

    # The old release: small files spread over the tree, then the packs.
    r = rng(seed, "layout")
    files = []  # (path, size, index)
    for i in range(count):
        folder = folders[r.randrange(len(folders))]
        files.append(("%s/%s_%d.%s" % (folder, r.choice(WORDS), i, r.choice(["dat", "txt", "tex", "snd", "lua"])),
                      small_size(r), i))
    for path, size, i in files:
        write(os.path.join(old_root, path), small_content(seed, i, size, pool))
    for path, size in KEPT_PACKS + EDITED_PACKS + [REMOVED_PACK]:
        write_pack(os.path.join(old_root, path), pack(size), seed, path)
    write_pack(os.path.join(old_root, MOVED_PACK[0]), pack(MOVED_PACK[2]), seed, MOVED_PACK[0])

    # One second-level folder renamed with all below it; its files move along unchanged.
    second = [f for f in folders if f.count("/") == 1]
    renamed = rng(seed, "rename").choice(second)
    renamed_to = renamed + "_v2"

    # The new release, file by file.
    c = rng(seed, "changes")
    for path, size, i in files:
        roll = c.random()
        if path.startswith(renamed + "/"):
            src = os.path.join(old_root, path)
            dst = os.path.join(new_root, renamed_to + path[len(renamed):])
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            os.link(src, dst)
        elif roll < 0.010:
            continue  # removed
        elif roll < 0.025:
            with open(os.path.join(old_root, path), "rb") as f:
                write(os.path.join(new_root, path), edit(c, f.read()))
        elif roll < 0.0275:  # moved to another folder, same bytes
            dst = os.path.join(new_root, folders[c.randrange(len(folders))], "moved_" + os.path.basename(path))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            os.link(os.path.join(old_root, path), dst)
        else:
            link(old_root, new_root, path)
    added = max(10, count // 80)
    for k in range(added):
        folder = folders[c.randrange(len(folders))] if k % 3 else "content/season_2/%s" % c.choice(WORDS)
        size = small_size(c)
        write(os.path.join(new_root, folder, "new_%d.dat" % k), small_content(seed, count + k, size, pool))
    for path, size in KEPT_PACKS:
        link(old_root, new_root, path)
    for path, size in EDITED_PACKS:
        edits, new_size, tail = pack_edits(seed, path, pack(size))
        write_pack(os.path.join(new_root, path), new_size, seed, path, edits + [(new_size - len(tail), tail)])
    moved = os.path.join(new_root, MOVED_PACK[1])
    os.makedirs(os.path.dirname(moved), exist_ok=True)
    os.link(os.path.join(old_root, MOVED_PACK[0]), moved)
    write_pack(os.path.join(new_root, ADDED_PACK[0]), pack(ADDED_PACK[1]), seed, ADDED_PACK[0])

    seen = set()  # inodes: a link into old/ costs new/ nothing
    for name, root in (("old", old_root), ("new", new_root)):
        n = total = blocks = 0
        for folder, _, names in os.walk(root):
            for file in names:
                st = os.lstat(os.path.join(folder, file))
                n += 1
                total += st.st_size
                if st.st_ino not in seen:
                    seen.add(st.st_ino)
                    blocks += st.st_blocks
        print("%s: %d files, %d bytes, %d bytes more on disk" % (name, n, total, blocks * 512))


def main():
    parser = argparse.ArgumentParser(description="Writes an old and a new release of a large game folder.")
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    generate(args.out, args.seed, args.scale)


if __name__ == "__main__":
    main()
