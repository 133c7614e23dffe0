"""The stand-in pipeline: its PNG codec and the contract its subcommands keep."""

import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(PROJECT, "scripts"))

import pngkit  # noqa: E402


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def raw_png(width, height, color, rows, palette=None):
    """A PNG of any colour type, rows given unfiltered (filter byte 0)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"".join(b"\0" + r for r in rows)
    out = pngkit.SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    return out + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")


class PngKit(unittest.TestCase):
    def test_every_filter_round_trips(self):
        w, h = 9, 7
        rows = [bytes((x * 31 + y * 17 + c * 5) % 256 for x in range(w) for c in range(3)) for y in range(h)]
        for f in range(5):
            with self.subTest(filter=f):
                self.assertEqual(pngkit.decode(pngkit.encode(w, h, rows, filter_type=f)), (w, h, rows))

    def test_colour_types_become_rgb(self):
        cases = [
            (0, [b"\x00\xff"], None, [b"\x00\x00\x00\xff\xff\xff"]),
            (4, [b"\x10\x00\x20\xff"], None, [b"\x10\x10\x10\x20\x20\x20"]),
            (6, [b"\x01\x02\x03\x04\x05\x06\x07\x08"], None, [b"\x01\x02\x03\x05\x06\x07"]),
            (3, [b"\x01\x00"], b"\x0a\x0b\x0c\x0d\x0e\x0f", [b"\x0d\x0e\x0f\x0a\x0b\x0c"]),
        ]
        for color, rows, palette, want in cases:
            with self.subTest(color=color):
                self.assertEqual(pngkit.decode(raw_png(2, 1, color, rows, palette))[2], want)

    def test_broken_files_are_refused(self):
        good = pngkit.encode(2, 2, [b"\0" * 6] * 2)
        for name, data in [("not a PNG", b"GIF89a"), ("truncated", good[:30]), ("bad palette", raw_png(1, 1, 3, [b"\x05"], b"\0\0\0"))]:
            with self.subTest(name=name):
                with self.assertRaises(pngkit.PngError):
                    pngkit.decode(data)

    def test_enlarge(self):
        w, h, rows = pngkit.enlarge(2, 1, [b"\x01\x01\x01\x02\x02\x02"], 2)
        self.assertEqual((w, h), (4, 2))
        self.assertEqual(rows, [b"\x01\x01\x01\x01\x01\x01\x02\x02\x02\x02\x02\x02"] * 2)


class Subcommands(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="pipeline-test-")
        shutil.copytree(PROJECT, self.root, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("jobs", "output", "__pycache__", "tests"))
        self.env = dict(os.environ, PIPELINE_COMFY_PORT=str(closed_port()), PIPELINE_OLLAMA_PORT=str(closed_port()),
                        PYTHONIOENCODING="utf-8")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_pipeline(self, *args):
        p = subprocess.run([sys.executable, "pipeline.py", *args], cwd=self.root, env=self.env,
                           capture_output=True, text=True, encoding="utf-8", timeout=120)
        return p.returncode, p.stdout.splitlines(), p.stderr.splitlines()

    def test_auto_writes_a_titled_job_and_an_image(self):
        code, out, err = self.run_pipeline("auto", "手工羊奶皂，温和不紧绷", "--type", "detail", "--brand", "山里", "--render")
        self.assertEqual(code, 0, err)
        steps = [l for l in out if l.startswith("$ python scripts/")]
        self.assertEqual([s.split()[2] for s in steps], ["scripts/auto_job.py", "scripts/render_product_page.py"])
        jobs = os.listdir(os.path.join(self.root, "jobs"))
        self.assertEqual(len(jobs), 1)
        with open(os.path.join(self.root, "jobs", jobs[0]), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["title"], "山里 · 手工羊奶皂")
        artefacts = [l for l in out if l.startswith("产物：`") and l.endswith("`")]
        self.assertEqual(len(artefacts), 1)
        image = artefacts[0][4:-1]
        self.assertTrue(image.startswith(os.path.join(os.path.realpath(self.root), "output") + os.sep) and image.endswith(".png"))
        w, h, _ = pngkit.read(image)
        self.assertGreater(w * h, 0)

    def test_study_and_detail_render_an_existing_job(self):
        self.assertEqual(self.run_pipeline("examples")[0], 0)
        for kind in ("study", "detail"):
            code, out, _ = self.run_pipeline(kind, "jobs/examples/example-museum.json")
            self.assertEqual(code, 0)
            self.assertTrue(any(l.startswith("产物：`" + os.path.join(os.path.realpath(self.root), "output") + os.sep) for l in out))
        code, _, err = self.run_pipeline("detail", "jobs/none.json")
        self.assertEqual(code, 1)
        self.assertTrue(err[0].startswith("[错误]"))

    def test_upscale_writes_the_target(self):
        src = os.path.join(self.root, "in.png")
        pngkit.write(src, 3, 2, [b"\x10" * 9, b"\x20" * 9])
        dst = os.path.join(self.root, "deep", "er", "out.png")
        code, out, err = self.run_pipeline("upscale", src, dst)
        self.assertEqual(code, 0, err)
        self.assertEqual(pngkit.read(dst)[:2], (6, 4))
        self.assertIn("产物：`%s`" % dst, out)
        with open(src, "wb") as f:
            f.write(b"\xff\xd8\xff not a png")
        code, _, err = self.run_pipeline("upscale", src, dst)
        self.assertEqual(code, 1)
        self.assertTrue(err[-1].startswith("[错误]"), err)

    def test_missing_services_and_bad_calls_fail_with_the_marker(self):
        for args, code in [(("up",), 1), (("score",), 1), (("nope",), 2), ((), 2), (("upscale", "one"), 2), (("auto",), 2)]:
            with self.subTest(args=args):
                got, _, err = self.run_pipeline(*args)
                self.assertEqual(got, code)
                self.assertTrue(err and err[0].startswith("[错误]"), err)

    def test_everything_is_written_under_the_working_folder(self):
        def tree(top):
            return sorted((os.path.relpath(os.path.join(d, f), top), os.path.getsize(os.path.join(d, f)))
                          for d, _, files in os.walk(top) for f in files)
        before = tree(self.root)
        work = tempfile.mkdtemp(prefix="pipeline-work-")
        try:
            env = dict(self.env)
            env.pop("PYTHONDONTWRITEBYTECODE", None)
            for args in (("examples",), ("auto", "白瓷杯", "--type", "study", "--render"), ("detail", "jobs/examples/example-soap.json"),
                         ("product", "白瓷杯"), ("status",)):
                p = subprocess.run([sys.executable, os.path.join(self.root, "pipeline.py"), *args], cwd=work, env=env,
                                   capture_output=True, text=True, encoding="utf-8", timeout=120)
                self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(tree(self.root), before, "the project folder is left as it was")
            self.assertTrue(os.listdir(os.path.join(work, "output")) and os.listdir(os.path.join(work, "jobs")))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_status_reports_and_succeeds(self):
        code, out, _ = self.run_pipeline("status")
        self.assertEqual(code, 0)
        self.assertIn("工程目录：" + self.root, out)
        self.assertTrue(any(l.startswith("ComfyUI") and l.endswith("未启动") for l in out))


if __name__ == "__main__":
    unittest.main()
