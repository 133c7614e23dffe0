"""Renders a detail job as one long placeholder image: a header in the
brief's colour and one panel per section."""

import json
import os
import sys

import canvas
import pngkit

WIDTH = 375


def render(job, out_path, long_page):
    sections = job.get("sections") or []
    panel = 150
    height = 220 + panel * max(1, len(sections)) + (120 if long_page else 40)
    base = canvas.colour_of(job.get("brief", "") or job.get("title", ""))
    c = canvas.Canvas(WIDTH, height, base, (245, 245, 240))
    c.box(24, 40, WIDTH - 48, 140, canvas.colour_of(job.get("title", ""), 40))
    for i, s in enumerate(sections):
        y = 220 + i * panel
        c.box(24, y, WIDTH - 48, panel - 24, (255, 255, 255))
        c.box(40, y + 16, 120, 18, canvas.colour_of(s.get("heading", ""), -40))
        for k in range(3):
            c.box(40, y + 50 + k * 22, WIDTH - 80 - k * 40, 10, (210, 210, 205))
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    pngkit.write(out_path, *c.image())


def main(argv, long_page=False):
    if len(argv) != 2:
        print("[错误] 用法：%s 任务文件 输出图片" % os.path.basename(sys.argv[0]), file=sys.stderr)
        return 2
    job_path, out_path = argv
    try:
        with open(job_path, encoding="utf-8") as f:
            job = json.load(f)
    except (OSError, ValueError) as e:
        print("[错误] 读不了任务文件 %s：%s" % (job_path, e), file=sys.stderr)
        return 1
    if not isinstance(job, dict):
        print("[错误] 任务文件不是一个 JSON 对象：" + job_path, file=sys.stderr)
        return 1
    render(job, out_path, long_page)
    print("产物：`%s`" % os.path.abspath(out_path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
