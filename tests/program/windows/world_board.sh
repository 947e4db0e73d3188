#!/usr/bin/env bash
# The exe on the world board, through WinHTTP: a real vantrell-board of the Linux build
# on a free 127.0.0.1 port (SQLite), a game of the built-in player submitted and accepted
# with the score the exe showed, its world rank on the score board, the player file and
# the outbox beside the settings in %APPDATA%; then a board that goes down after its
# ticket: the game waits in the outbox and a later start delivers it; and an https board
# whose certificate is not trusted is never sent a request.
#   world_board.sh BUILD_FOLDER
# (VANTRELL_LINUX_PROGRAM: the Linux build, whose server/vantrell-board is used; else
# build/ci's; skipped when neither has one.)
source "$(dirname "$0")/lib.sh" world-board "$1"
need_linux_program
board_program=
for candidate in "$(dirname "$linux_program")/../server/vantrell-board" "$source_root/build/ci/server/vantrell-board"; do
  [[ -x $candidate ]] && { board_program=$candidate; break; }
done
[[ -n $board_program ]] || { echo "skipped: no vantrell-board beside $linux_program nor in build/ci"; exit 77; }

pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; cleanup' EXIT

# Starts a program that prints "... http://127.0.0.1:PORT..." first, as the board does, and
# sets `url` to that address.
start_listener() {  # <log name> <program> [arg...]
  local log=$1; shift
  "$@" >"$log.out" 2>"$log.err" &
  pids+=($!)
  for _ in $(seq 200); do
    url=$(sed -nE '1s|.*(http://127\.0\.0\.1:[0-9]+).*|\1|p' "$log.out")
    [[ -n $url ]] && return
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  fail "$* did not start: $(cat "$log.err")"
}

# A headless game is played in far less time than it shows, and a loaded machine can take
# longer than two seconds to judge it.
start_listener board "$board_program" --listen 127.0.0.1:0 --db board.sqlite \
  --frame-slack-seconds 3600 --answer-within-ms 15000
board=$url

# The board's answers and the game's files, read as JSON: `ask PYTHON-EXPRESSION` with
# top (the board's /v1/top), trace (the lines of the trace file $trace) and read(path).
ask() {
  BOARD=$board TRACE=${trace:-} python3 - "$1" <<'PY'
import json, os, sys, urllib.request
def read(path):
    with open(path, "rb") as f:
        return json.load(f)
top = json.load(urllib.request.urlopen(os.environ["BOARD"] + "/v1/top", timeout=30))["top"]
trace = open(os.environ["TRACE"], encoding="utf-8").read().splitlines() if os.environ["TRACE"] else []
results = [int(line.split("\t")[2]) for line in trace if line.split("\t")[1:2] == ["result"]]
print(eval(sys.argv[1]))
PY
}

# 1. The board is up: every game is taken, and the board's best is the best the exe showed.
folder="$(appdata)/vantrell/Vantrell"
trace=up.txt
wine_in_prefix "$exe" --headless --autoplay=1000 --frames 9000 --trace "$trace" --name Ada --board "$board" \
  >/dev/null 2>up.err || fail "the exe did not play on the board: $(cat up.err)"
[[ ! -s up.err ]] || fail "the exe said something on the board: $(cat up.err)"
[[ $(ask 'len(results) > 0') == True ]] || fail "no game ended in 9000 frames"
[[ $(ask '[(t["name"], t["score"]) for t in top] == [("Ada", max(results))]') == True ]] \
  || fail "the board's top is $(ask top), the exe's games scored $(ask results)"
grep -q $'\tworld line: Checking\.\.\.$' "$trace" || fail "the score board never said Checking..."
grep -q $'\tworld line: World #1 of 1$' "$trace" || fail "the score board never showed the world rank"
[[ $(ask "len(read('$folder/settings.player.json')['player_key']) == 32") == True ]] \
  || fail "no player key in $folder/settings.player.json"
[[ $(ask "read('$folder/settings.outbox.json')['games'] == []") == True ]] || fail "the outbox is not empty"
[[ $(ask "len(read('$folder/settings.json'))") == 3 ]] || fail "the settings hold more than their three keys"
best=$(ask 'max(results)')

# 2. A front that hands out one of the board's tickets, then answers as a board gone down.
cat >front.py <<'PY'
import http.server, sys, urllib.request
board = sys.argv[1]
handed = []
class Front(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/v1/tickets" and not handed:
            handed.append(1)
            request = urllib.request.Request(board + self.path, data=body, method="POST",
                                             headers={"Content-Type": "application/json"})
            answer = urllib.request.urlopen(request, timeout=30)
            status, reply = answer.status, answer.read()
        else:
            status, reply = 503, b"{}"
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Front)
print("front on http://127.0.0.1:%d" % server.server_port, flush=True)
server.serve_forever()
PY
start_listener front python3 front.py "$board"
mkdir down
trace=down.txt
wine_in_prefix "$exe" --headless --autoplay=1000 --frames 9000 --settings down/settings.json --trace "$trace" \
  --board "$url" >/dev/null 2>down.err || fail "the exe did not play with the board down: $(cat down.err)"
[[ ! -s down.err ]] || fail "the exe said something with the board down: $(cat down.err)"
! grep -q $'\tworld line: World' "$trace" || fail "a world rank was shown with the board down"
score=$(ask 'results[0]')
[[ $(ask "[g['score'] for g in read('down/settings.outbox.json')['games']] == [results[0]]") == True ]] \
  || fail "the outbox does not hold the game on the ticket (score $score)"

# 3. A later start on the board, a few frames long, delivers it.
trace=
wine_in_prefix "$exe" --headless --frames 10 --settings down/settings.json --board "$board" >/dev/null 2>later.err \
  || fail "the later start did not run: $(cat later.err)"
[[ $(ask "read('down/settings.outbox.json')['games'] == []") == True ]] || fail "the later start left the outbox full"
[[ $(ask "sorted(t['score'] for t in top) == sorted([$best, $score])") == True ]] \
  || fail "the board's top is $(ask top) after the later start, not the games of $best and $score"

# 4. An https board whose certificate Windows does not trust (made here, for 127.0.0.1)
# never hears a request: the handshake is all it gets.
openssl req -x509 -newkey rsa:2048 -nodes -keyout tls-key.pem -out tls-cert.pem -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 2>/dev/null || fail "openssl could not make a certificate"
cat >tls.py <<'PY'
import socket, ssl
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain("tls-cert.pem", "tls-key.pem")
listener = socket.create_server(("127.0.0.1", 0))
print("tls on http://127.0.0.1:%d" % listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            tls.settimeout(10)
            print("handshake, then %d bytes of request" % len(tls.recv(4096)), flush=True)
    except (OSError, ssl.SSLError) as error:
        print("handshake refused:", error, flush=True)
PY
start_listener tls python3 tls.py
mkdir tls
wine_in_prefix "$exe" --headless --frames 30 --settings tls/settings.json --board "https://${url#http://}" \
  >/dev/null 2>tls-game.err || fail "the exe did not run on an untrusted https board: $(cat tls-game.err)"
for _ in $(seq 100); do grep -q handshake tls.out && break; sleep 0.05; done  # the server's word on the last one
grep -q handshake tls.out || fail "the exe never reached the https board"
! grep -q "handshake, then [1-9]" tls.out || fail "the exe sent a request to a board whose certificate is not trusted"
echo "world board: a game of $best accepted and ranked, one of $score kept while the board was down and delivered later, an untrusted certificate refused"
