"""Turns a one-sentence brief into a job file (JSON) under jobs/."""

import argparse
import datetime
import json
import os
import sys


def sections_for(brief, kind, brand):
    who = brand or "本品"
    if kind == "study":
        return [
            {"heading": "研学主题", "text": brief},
            {"heading": "行程安排", "text": "上午实地走访，下午动手实践，傍晚分享总结。"},
            {"heading": "收获", "text": "看得见的知识点，带得走的作品。"},
        ]
    return [
        {"heading": "卖点", "text": brief},
        {"heading": "细节", "text": who + "的用料与做工，一眼看得清。"},
        {"heading": "适用场景", "text": "自用送礼都合适。"},
    ]


def title_for(brief, brand):
    head = brief.strip().split("，")[0].split(",")[0][:20] or "未命名任务"
    return (brand + " · " + head) if brand else head


def main(argv):
    p = argparse.ArgumentParser(prog="auto_job.py")
    p.add_argument("--brief", required=True)
    p.add_argument("--type", choices=["detail", "study"], default="detail")
    p.add_argument("--brand", default="")
    p.add_argument("--out", required=True)
    a = p.parse_args(argv)
    if not a.brief.strip():
        print("[错误] 描述是空的，写一句要卖什么再来。", file=sys.stderr)
        return 1
    job = {
        "title": title_for(a.brief, a.brand),
        "type": a.type,
        "brand": a.brand,
        "brief": a.brief,
        "sections": sections_for(a.brief, a.type, a.brand),
        "created": datetime.datetime.now().isoformat(timespec="seconds"),
    }
    os.makedirs(os.path.dirname(a.out) or ".", exist_ok=True)
    tmp = a.out + ".part"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(job, f, ensure_ascii=False, indent=2)
    os.replace(tmp, a.out)
    print("任务文件：" + a.out)
    print("标题：" + job["title"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
