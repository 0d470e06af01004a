#!/usr/bin/env python3
"""Runs the pure-Python reference engine for the seq2seq tests.

Usage: ct2_ref_driver.py <reference tools folder> < request.json > answer.json
Request: {"model": dir, "compute": "float"|"q8_0", "cases": [{"source": [...], "prefix": [...],
          "options": {...}}], "scores": [{"source": [...], "target": [...]}]}
Answer:  {"cases": [{"tokens": [...], "score": s}], "scores": [[log-prob per target token]]}
"""
import json
import sys

sys.path.insert(0, sys.argv[1])
import ct2_ref  # noqa: E402

request = json.load(sys.stdin)
model = ct2_ref.Model(request["model"], request.get("compute", "float"))
answer = {"cases": [], "scores": []}
for case in request.get("cases", []):
    hyps, scores = ct2_ref.translate(model, case["source"], case.get("prefix") or None,
                                     **case.get("options", {}))
    answer["cases"].append({"tokens": hyps[0], "score": scores[0]})
for case in request.get("scores", []):
    answer["scores"].append(ct2_ref.score(model, case["source"], case["target"]))
json.dump(answer, sys.stdout)
