"""Stand-in image pipeline: the entry script the workbench runs.

It speaks the workbench's contract (subcommands, step lines, artefact lines,
failure markers, jobs/ and output/), but draws placeholder images with the
standard library instead of calling ComfyUI and Ollama. Replace this folder by
the real pipeline project, or point the workbench at it, to get real images.

Every step is a script under scripts/, started as a child of this process and
announced by a line "$ python scripts/<name>.py <arguments>".

It writes only under its working folder (jobs/, output/): the workbench runs
the built-in copy in a folder of the writer's data, and its own folder may be
read only. No bytecode is written next to the scripts either.
"""

import datetime
import json
import os
import re
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Where jobs and images go: the working folder the workbench starts us in.
WORK = os.getcwd()
sys.dont_write_bytecode = True
# The services' ports can be moved (the tests use ports where nothing listens).
COMFY = ("127.0.0.1", int(os.environ.get("PIPELINE_COMFY_PORT", "8188")))
OLLAMA = ("127.0.0.1", int(os.environ.get("PIPELINE_OLLAMA_PORT", "11434")))
USAGE = "用法：pipeline.py up|auto|study|score|status|detail|upscale|product|examples …"


def fail(message, code=1):
    print("[错误] " + message, file=sys.stderr, flush=True)
    return code


def online(addr, timeout=0.6):
    try:
        with socket.create_connection(addr, timeout=timeout):
            return True
    except OSError:
        return False


def step(script, *args):
    """Runs scripts/<script> with this Python; its output goes straight to ours."""
    shown = " ".join(a if a and not re.search(r"\s", a) else json.dumps(a, ensure_ascii=False) for a in args)
    print("$ python scripts/%s %s" % (script, shown), flush=True)
    return subprocess.call([sys.executable, "-B", os.path.join(HERE, "scripts", script), *args], cwd=WORK)


def stamp():
    return datetime.datetime.now().strftime("%Y%m%d-%H%M%S")


def slug(text):
    s = re.sub(r"[^\w\u4e00-\u9fff]+", "-", text).strip("-")
    return (s[:24] or "job").strip("-") or "job"


def unique(path):
    base, ext = os.path.splitext(path)
    n, out = 2, path
    while os.path.exists(os.path.join(WORK, out)):
        out = "%s-%d%s" % (base, n, ext)
        n += 1
    return out


def render_job(kind, job_rel):
    script = "render_long_image.py" if kind == "study" else "render_product_page.py"
    stem = os.path.splitext(os.path.basename(job_rel))[0]
    out_rel = unique("output/%s-%s.png" % (stem, kind))
    return step(script, job_rel, out_rel)


def cmd_auto(args):
    if not args or args[0].startswith("--"):
        return fail("auto 需要一句描述：pipeline.py auto 描述 --type detail|study", 2)
    brief, rest = args[0], args[1:]
    kind, brand = "detail", ""
    i = 0
    while i < len(rest):
        a = rest[i]
        if a == "--type" and i + 1 < len(rest):
            kind, i = rest[i + 1], i + 2
        elif a == "--brand" and i + 1 < len(rest):
            brand, i = rest[i + 1], i + 2
        elif a == "--render":
            i += 1
        else:
            return fail("auto 不认识的参数：" + a, 2)
    if kind not in ("detail", "study"):
        return fail("--type 只能是 detail 或 study", 2)
    job_rel = unique("jobs/%s-%s.json" % (stamp(), slug(brief)))
    job_args = ["--brief", brief, "--type", kind, "--out", job_rel]
    if brand:
        job_args += ["--brand", brand]
    code = step("auto_job.py", *job_args)
    if code != 0:
        return fail("写任务失败（退出码 %d）" % code)
    code = render_job(kind, job_rel)
    if code != 0:
        return fail("出图失败（退出码 %d）" % code)
    print("完成：" + job_rel, flush=True)
    return 0


def cmd_render(kind, args):
    if len(args) != 1:
        return fail("%s 需要一个任务文件（jobs/ 下的相对路径）" % kind, 2)
    job_rel = args[0]
    if not os.path.isfile(os.path.join(WORK, job_rel)):
        return fail("找不到任务文件：" + job_rel)
    code = render_job(kind, job_rel)
    return 0 if code == 0 else fail("出图失败（退出码 %d）" % code)


def cmd_upscale(args):
    if len(args) != 2:
        return fail("upscale 需要源图和目标路径：pipeline.py upscale 源图 目标图", 2)
    code = step("upscale.py", *args)
    return 0 if code == 0 else fail("放大失败（退出码 %d）" % code)


def cmd_product(args):
    if len(args) != 1 or not args[0].strip():
        return fail("product 需要一句描述", 2)
    out_rel = unique("output/product-%s-%s.png" % (stamp(), slug(args[0])))
    code = step("gen_product_detail_assets.py", args[0], out_rel)
    return 0 if code == 0 else fail("出图失败（退出码 %d）" % code)


EXAMPLES = [
    ("example-soap.json", {"title": "手工羊奶皂", "type": "detail", "brief": "手工羊奶皂，温和不紧绷"}),
    ("example-museum.json", {"title": "博物馆研学一日", "type": "study", "brief": "带孩子逛自然博物馆"}),
]


def cmd_examples(args):
    os.makedirs(os.path.join(WORK, "jobs", "examples"), exist_ok=True)
    for name, job in EXAMPLES:
        rel = "jobs/examples/" + name
        with open(os.path.join(WORK, rel), "w", encoding="utf-8") as f:
            json.dump(job, f, ensure_ascii=False, indent=2)
        print("示例任务：%s（%s）" % (rel, job["title"]), flush=True)
    return 0


def count(folder, exts):
    n = 0
    for _, dirs, files in os.walk(os.path.join(WORK, folder)):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "__pycache__"]
        n += sum(1 for f in files if f.lower().rsplit(".", 1)[-1] in exts and not f.startswith("."))
    return n


def cmd_status(args):
    print("Python：" + sys.version.split()[0], flush=True)
    print("工程目录：" + HERE)
    print("工作目录：" + WORK)
    print("任务文件：%d 个" % count("jobs", {"json"}))
    print("产出图片：%d 张" % count("output", {"png", "jpg", "jpeg", "webp"}))
    print("ComfyUI（%s:%d）：%s" % (COMFY + ("在线" if online(COMFY) else "未启动",)))
    print("Ollama（%s:%d）：%s" % (OLLAMA + ("在线" if online(OLLAMA) else "未启动",)))
    print("这是替身流水线：出的是占位图，不调用 ComfyUI 与 Ollama。", flush=True)
    return 0


def cmd_up(args):
    missing = [name for name, addr in (("ComfyUI", COMFY), ("Ollama", OLLAMA)) if not online(addr)]
    if missing:
        for name in missing:
            addr = COMFY if name == "ComfyUI" else OLLAMA
            fail("%s 没在 %s:%d 上运行；替身流水线不会安装或拉起它。" % ((name,) + addr))
        return 1
    print("ComfyUI 与 Ollama 都在线。", flush=True)
    return 0


def cmd_score(args):
    if not online(OLLAMA):
        return fail("Ollama 没起（%s:%d），评分要用它。" % OLLAMA)
    return fail("替身流水线不带评分模型，换成真正的出图工程再评分。")


COMMANDS = {
    "up": cmd_up,
    "auto": cmd_auto,
    "study": lambda a: cmd_render("study", a),
    "detail": lambda a: cmd_render("detail", a),
    "score": cmd_score,
    "status": cmd_status,
    "upscale": cmd_upscale,
    "product": cmd_product,
    "examples": cmd_examples,
}


def main(argv):
    if not argv or argv[0] not in COMMANDS:
        return fail(USAGE, 2)
    return COMMANDS[argv[0]](argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
