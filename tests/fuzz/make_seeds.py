#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets (tests/fuzz/seeds/<target>/) from the test fixtures."""
import json
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE.parent / "data"
SEEDS = HERE / "seeds"


def put(target, name, data):
    folder = SEEDS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def srt_texts(path):
    blocks = re.split(r"\r?\n\r?\n", path.read_text(encoding="utf-8").strip())
    return ["\n".join(b.splitlines()[2:]) for b in blocks]


def main():
    review = srt_texts(DATA / "review" / "review.srt")
    script = (DATA / "review" / "review_source.txt").read_text(encoding="utf-8")
    interview = (DATA / "export" / "interview-source.txt").read_text(encoding="utf-8")
    attached = ["👩\u200d👩\u200d👧 好", "👍🏽赞", "❤\ufe0f爱", "cafe\u0301 noe\u0308l", "葛\U000e0100城"]
    for opts in range(4):
        put("align", f"review-{opts}", bytes([opts]) + "\0".join(review + [script]).encode())
    put("align", "interview", bytes([1]) + "\0".join(["我们今天", "聊聊"] + [interview]).encode())
    put("align", "attached", bytes([3]) + "\0".join(attached + ["👩\u200d👩\u200d👧好👍赞❤爱café noël葛城"]).encode())

    subs = [{"index": i + 1, "start_ms": i * 1000, "end_ms": i * 1000 + 900, "text": t} for i, t in enumerate(review[:3])]
    results = [{"index": s["index"], "matched": True, "confidence": 0.9, "source_text": s["text"],
                "corrected_text": s["text"] + "。", "diffs": [], "note": "高置信"} for s in subs]
    put("json_args", "apply", json.dumps({"subtitles": subs, "results": results, "applied": [1]}, ensure_ascii=False))
    put("json_args", "apply-positions",
        json.dumps({"subtitles": subs + subs, "results": results + results, "applied": [1], "appliedPositions": [0, 3]}))
    put("json_args", "align", json.dumps({"subtitles": subs[:2], "source": script[:80], "opts": {"mode": "robust"}},
                                         ensure_ascii=False))
    put("json_args", "nested", "[" * 40 + "]" * 40)

    record = {"id": "a", "time": "20261215-120000", "sub_name": "s.srt", "format": "SRT", "sub_count": 1,
              "source_name": "n.txt", "source_chars": 3, "diff_count": 1, "applied_count": 0,
              "subs": subs[:1], "source": script[:40], "results": results[:1]}
    meta = {k: v for k, v in record.items() if k not in ("subs", "source", "results")}
    put("history", "index", b"\0" + json.dumps({"next": 8, "runs": [dict(meta, file="r-7.json")]}).encode())
    put("history", "run", b"\1" + json.dumps(record, ensure_ascii=False).encode())
    put("history", "named-run", b"\2" + json.dumps(record, ensure_ascii=False).encode())
    put("history", "legacy", b"\3" + json.dumps([record, dict(record, id="b")], ensure_ascii=False, indent=2).encode())
    put("history", "legacy-bom", b"\3\xef\xbb\xbf[]")

    for folder in ("subtitles", "export", "review"):
        for path in sorted((DATA / folder).iterdir()):
            if path.suffix in (".srt", ".ass", ".vtt"):
                put("writer", f"{folder}-{path.name}", path.read_bytes())
    put("writer", "vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n你好\n\n00:00:03.000 --> 00:00:04.000\n再见\n")


if __name__ == "__main__":
    main()
