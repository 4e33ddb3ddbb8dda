#!/usr/bin/env bash
# Serves a folder (build/try) on a free port of 127.0.0.1 with Python's
# http.server until Ctrl+C, and prints the URL to open.
#   scripts/try.sh FOLDER
set -euo pipefail
folder=${1:?usage: $0 FOLDER}
[ -f "$folder/index.html" ] || { echo "$0: no index.html in $folder" >&2; exit 2; }
exec python3 - "$folder" <<'PY'
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    print(f"Open http://127.0.0.1:{server.server_port}/ in your browser (Ctrl+C stops the server).", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print()
PY
