#!/usr/bin/python3
"""Makes the .torrent files of this folder and prints what independent tools read from them.

Run from anywhere:  /usr/bin/python3 tests/data/make-torrents.py
Needs transmission-cli (transmission-create, transmission-show) and python3-libtorrent, installed only to
make test data (apt-get install transmission-cli python3-libtorrent); the product and the tests never run
them. The info hashes the tests expect were copied from this script's output, which takes them from
libtorrent and transmission-show, never from our own reader.

tr-*.torrent    made by transmission-create from small files made here
lt-*.torrent    made by libtorrent's create_torrent
other names     bencoded by hand below; broken ones are named after their defect
"""
import hashlib
import os
import subprocess
import sys
import tempfile

import libtorrent as lt

HERE = os.path.dirname(os.path.abspath(__file__))


def bencode(value):
    if isinstance(value, int):
        return b"i%de" % value
    if isinstance(value, str):
        value = value.encode()
    if isinstance(value, bytes):
        return b"%d:%s" % (len(value), value)
    if isinstance(value, list):
        return b"l" + b"".join(bencode(v) for v in value) + b"e"
    if isinstance(value, dict):
        # Keys in the order given: some files here need an order that is not sorted.
        out = b"d"
        for k, v in value.items():
            out += bencode(k) + bencode(v)
        return out + b"e"
    raise TypeError(type(value))


def bdecode_end(data, pos):
    """Offset just past the bencoded value at pos."""
    c = data[pos:pos + 1]
    if c == b"i":
        return data.index(b"e", pos) + 1
    if c in (b"l", b"d"):
        pos += 1
        while data[pos:pos + 1] != b"e":
            pos = bdecode_end(data, pos)
        return pos + 1
    colon = data.index(b":", pos)
    return colon + 1 + int(data[pos:colon])


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def make_files(root, files):
    for path, size in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(bytes((i * 31 + len(path)) & 255 for i in range(size)))


def transmission(name, source, trackers=(), comment=None):
    out = os.path.join(HERE, name)
    if os.path.exists(out):
        os.remove(out)
    cmd = ["transmission-create", "-o", out, "-s", "16"]
    for t in trackers:
        cmd += ["-t", t]
    if comment:
        cmd += ["-c", comment]
    subprocess.run(cmd + [source], check=True, stdout=subprocess.DEVNULL)


def libtorrent(name, source, flags, trackers, comment, creator):
    fs = lt.file_storage()
    lt.add_files(fs, source)
    t = lt.create_torrent(fs, 16384, flags=flags)
    for url, tier in trackers:
        t.add_tracker(url, tier)
    t.set_comment(comment)
    t.set_creator(creator)
    lt.set_piece_hashes(t, os.path.dirname(source))
    entry = t.generate()
    entry[b"creation date"] = 1700000000
    write(name, lt.bencode(entry))


def pieces(n):
    return bytes((i * 7) & 255 for i in range(20 * n))


def hand_made():
    single = {"length": 5, "name": "old-name.bin", "name.utf-8": "新名字.bin", "piece length": 16384,
              "pieces": pieces(1)}
    write("single-name-utf8.torrent", bencode({"announce": "http://tracker.example/announce",
                                               "creation date": 86400, "info": single}))

    info = {"files": [{"length": 3, "path": ["a", "x.txt"]}, {"length": 4, "path": ["a", "y.txt"]},
                      {"length": 5, "path": ["z.txt"]}],
            "name": "abc", "piece length": 16384, "pieces": pieces(1)}
    nodes = [["10.0.0.%d" % i, 6881] for i in range(40)]
    write("keys-after-info.torrent", bencode({
        "announce": "http://tracker.example/announce", "info": info, "nodes": nodes,
        "publisher": "after-info", "url-list": ["http://mirror.example/abc"]}))

    bitcomet = {"files": [
        {"length": 1000, "path": ["first.bin"]},
        {"length": 15384, "path": ["_____padding_file_0_if you see this file, please update to BitComet 0.85 or above____"]},
        {"length": 2000, "path": ["sub", "second.bin"]},
        {"length": 100, "path": ["sub", "_____padding_file_1_x____", "third.bin"]}],
        "name": "padded", "piece length": 16384, "pieces": pieces(2)}
    write("bitcomet-padding.torrent", bencode({
        "announce": "http://tracker.example/announce",
        "announce-list": [["http://t1.example/a", "udp://t2.example:80"], ["http://t3.example/a"]],
        "comment": "备注 comment", "created by": "hand", "creation date": 1234567890,
        "info": bitcomet, "publisher": "发布者", "publisher-url": "http://publisher.example/"}))

    write("no-info.torrent", bencode({"announce": "http://tracker.example/announce", "comment": "no info"}))
    write("list-first.torrent", bencode([{"info": single}]))
    write("empty.torrent", b"")

    good = bencode({"announce": "http://tracker.example/announce", "info": info})
    # Broken files, each named after its defect.
    write("unterminated-info.torrent", good[: good.index(b"6:pieces") + 3])
    write("length-past-end.torrent", good.replace(b"5:z.txt", b"500:z.txt"))
    write("oversized-length.torrent", good.replace(b"1:a", b"99999999999999999999999:a", 1))
    bad_int = dict(info, files=[{"length": 10**20, "path": ["big"]}])
    write("integer-overflow.torrent", bencode({"info": bad_int}))
    write("pieces-past-end.torrent", good.replace(b"6:pieces20:", b"6:pieces999999:"))
    write("info-not-dict.torrent", bencode({"announce": "http://tracker.example/announce", "info": [1, 2]}))
    deep = b"d4:infod5:filesl" + b"l" * 200 + b"e" * 200 + b"e4:name1:xee"
    write("deep-nesting.torrent", deep)
    write("minus-only-integer.torrent",
          bencode({"creation date": 1, "info": info}).replace(b"13:creation datei1e", b"13:creation datei--e"))

    # Path lists are values: a "path.utf-8" element that reads like a key must change nothing.
    for element in ("name", "path"):
        tricky = {"files": [{"length": 3, "path": ["a", "x.txt"], "path.utf-8": [element, "x.txt"]},
                            {"length": 4, "path": ["y.txt"], "path.utf-8": [element, "y.txt"]},
                            {"length": 5, "path": ["z.txt"], "path.utf-8": ["z.txt", element]}],
                  "name": "abc", "piece length": 16384, "pieces": pieces(1)}
        write("path-utf8-%s.torrent" % element, bencode({"info": tricky}))
    # A dictionary that never closes, and an empty one: neither has an info dictionary.
    write("unclosed-dict.torrent", b"d")
    write("empty-dict.torrent", b"de")
    huge = dict(info, files=[{"length": 2**63 - 1, "path": ["huge-1"]}, {"length": 2**62, "path": ["huge-2"]},
                             {"length": 2**62, "path": ["huge-3"]}])
    write("sizes-past-2-63.torrent", bencode({"info": huge}))
    write("control-characters.torrent", bencode({
        "comment": "line\nbreak\x1b[31mred", "created by": "tab\there",
        "info": dict(info, name="esc\x1b]0;title\x07name\xc2\x9b",
                     files=[{"length": 1, "path": ["dir\tx", "new\nline.txt"]}])}))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        make_files(tmp, {"hello.txt": 12345})
        transmission("tr-single.torrent", os.path.join(tmp, "hello.txt"),
                     trackers=["http://tracker.example/announce"], comment="单文件 comment")

        multi = os.path.join(tmp, "multi")
        make_files(multi, {"a/x.txt": 3000, "a/y.txt": 40000, "z.txt": 5})
        transmission("tr-multi.torrent", multi,
                     trackers=["http://t1.example/announce", "udp://t2.example:6969/announce"])

        utf8 = os.path.join(tmp, "中文资料")
        long_name = "长" * 45 + ".txt"
        make_files(utf8, {"文件一.txt": 100, "子目录/文件二.txt": 200, long_name: 300})
        transmission("tr-utf8.torrent", utf8, trackers=["http://tracker.example/announce"])

        deep = os.path.join(tmp, "deep")
        make_files(deep, {"a/b/c/f.txt": 10, "top.txt": 20})
        transmission("tr-deep.torrent", deep)

        hybrid = os.path.join(tmp, "hybrid")
        make_files(hybrid, {"one.bin": 20000, "two/three.bin": 7000, "two/four.bin": 100})
        libtorrent("lt-hybrid-padded.torrent", hybrid, 0,
                   [("http://t1.example/announce", 0), ("http://t2.example/announce", 0),
                    ("udp://t3.example:80/announce", 1)], "hybrid comment", "lt maker")
        libtorrent("lt-v2-only.torrent", hybrid, lt.create_torrent.v2_only,
                   [("http://t1.example/announce", 0)], "v2 comment", "lt maker")
    hand_made()

    for name in sorted(os.listdir(HERE)):
        if not name.endswith(".torrent"):
            continue
        path = os.path.join(HERE, name)
        try:
            ti = lt.torrent_info(path)
            v1 = str(ti.info_hashes().v1).upper() if ti.info_hashes().has_v1() else "-"
            files = ti.files()
            listed = ["%s=%d%s" % (files.file_path(i), files.file_size(i),
                                   " pad" if files.file_flags(i) & lt.file_storage.flag_pad_file else "") for i in range(files.num_files())]
            print("%-28s libtorrent v1 %s files %s" % (name, v1, listed))
        except Exception as error:  # broken on purpose
            print("%-28s libtorrent refuses: %s" % (name, error))
        data = open(path, "rb").read()
        if b"4:infod" in data:
            # The info dictionary's SHA-1 from Python's own decoder, for files libtorrent refuses.
            start = data.index(b"4:infod") + 6
            end = bdecode_end(data, start)
            print("%-28s sha1(info) %s" % ("", hashlib.sha1(data[start:end]).hexdigest().upper()))
        if name.startswith("tr-"):
            show = subprocess.run(["transmission-show", path], capture_output=True, text=True).stdout
            line = next((l for l in show.splitlines() if "Hash:" in l), "")
            print("%-28s transmission-show %s" % ("", line.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
