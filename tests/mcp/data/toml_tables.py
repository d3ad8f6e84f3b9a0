# Prints the TOML document read from standard input as JSON (dates and times as text), or exits
# with status 1 when it is not valid TOML: a second parser, beside the program's own, to judge
# the files the program writes.
import json
import sys
import tomllib

try:
    document = tomllib.loads(sys.stdin.buffer.read().decode("utf-8"))
except (UnicodeDecodeError, tomllib.TOMLDecodeError) as error:
    print(error, file=sys.stderr)
    sys.exit(1)
json.dump(document, sys.stdout, default=str, ensure_ascii=False)
