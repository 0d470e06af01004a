#!/usr/bin/env python3
"""Translates with the study's pure-Python reference engine and prints the result as JSON.

usage: ct2_ref_translate.py TOOLS_DIR MODEL_DIR REQUEST_JSON
REQUEST_JSON: {"compute": "float"|"int8"|"q8_0", "source": [...], "target_prefix": [...],
               "options": {... keyword options of ct2_ref.translate ...}}
Prints {"tokens": [...], "score": s} for the best hypothesis.
"""
import json
import sys

sys.path.insert(0, sys.argv[1])
import ct2_ref  # noqa: E402

request = json.loads(sys.argv[3])
model = ct2_ref.Model(sys.argv[2], compute=request.get("compute", "float"))
hyps, scores = ct2_ref.translate(model, request["source"], request.get("target_prefix"),
                                 **request.get("options", {}))
json.dump({"tokens": hyps[0], "score": scores[0]}, sys.stdout, ensure_ascii=False)
