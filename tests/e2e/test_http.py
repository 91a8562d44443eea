"""HTTP requests from a game's scripts, polled once per step, against a web
server on loopback that the test runs."""
import http.server
import json
import os
import socket
import ssl
import subprocess
import threading
import time
import unittest

from karvel_e2e import Game, GameTestCase

CONFIG = 'kr.config.short_name = "e2ehttp"\n'

# Every request is polled once per step until it ends; each outcome is logged
# with the number of steps the game ran meanwhile.
MAIN = """
local base = "http://127.0.0.1:%(port)d"
local requests = {
  get = kr.HTTPRequest(base .. "/hello"),
  post = kr.HTTPRequest(base .. "/echo", "name=karvel&score=42"),
  missing = kr.HTTPRequest(base .. "/missing"),
  slow = kr.HTTPRequest(base .. "/slow"),
  refused = kr.HTTPRequest("http://127.0.0.1:%(closed)d/"),
  file = kr.HTTPRequest("file:///etc/hostname"),
}
local cancelled = kr.HTTPRequest(base .. "/slow")
cancelled:Cancel()
log("http cancelled " .. tostring(cancelled.failure) .. " " .. cancelled.error)
log("http file-at-once " .. tostring(requests.file.failure))

local steps = 0
function kr.Advance(dt)
  kr.ExecuteActions(dt)
  steps = steps + 1
  for name, r in pairs(requests) do
    r:Poll()
    if r.success or r.failure then
      log("http " .. name .. " " .. tostring(r.success) .. " " .. steps .. " [" .. r.response .. "] [" .. r.error .. "]")
      requests[name] = nil
    end
  end
  if next(requests) == nil then kr.Quit() end
end
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.server.paths.append(("GET", self.path))
        if self.path == "/hello":
            self.reply(200, b"hello from loopback")
        elif self.path == "/slow":
            time.sleep(1.0)
            self.reply(200, b"late")
        elif self.path == "/binary":
            self.reply(200, BINARY_BODY)
        elif self.path == "/sound.ogg":
            with open(OGG_FILE, "rb") as f:
                self.reply(200, f.read())
        elif self.path == "/headers":
            self.send_response(201)
            self.send_header("Content-Length", "2")
            self.send_header("X-Game-Level", "7")
            self.send_header("Set-Cookie", "a=1")
            self.send_header("Set-Cookie", "b=2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", "/hello")
            self.send_header("Content-Length", "5")
            self.end_headers()
            self.wfile.write(b"moved")
        elif self.path == "/player.json":
            self.reply(200, json.dumps({"name": "Zoë Ångström", "best": 3.141592653589793}).encode())
        elif self.path == "/stall":
            self.server.stalled.wait(30)
        else:
            self.reply(404, b"<h1>not here</h1>")

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.server.paths.append(("POST", self.path))
        if self.path == "/sum":
            self.reply(200, ("%d %d" % (len(body), checksum(body))).encode())
            return
        self.reply(200, b"got " + body + b" as " + self.headers["Content-Type"].encode())


BINARY_BODY = bytes(range(256)) * 4
OGG_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus", "ogg", "tone.ogg")


def checksum(data):
    """The sum the game's Lua computes over a string's bytes, each weighted by its position."""
    return sum((i % 251 + 1) * b for i, b in enumerate(data)) % 1000000007


# Bodies with zero bytes, statuses, headers, redirects and a timeout, as a
# game sees them; each outcome is one log line.
REPLIES = """
local base = "http://127.0.0.1:%(port)d"
local function checksum(s)
  local sum = 0
  for i = 1, #s do sum = (sum + (((i - 1) %% 251) + 1) * s:byte(i)) %% 1000000007 end
  return sum
end
local bytes = {}
for i = 0, 255 do bytes[#bytes + 1] = string.char(i) end
local requests = {
  binary = kr.HTTPRequest(base .. "/binary"),
  ogg = kr.HTTPRequest(base .. "/sound.ogg"),
  post = kr.HTTPRequest(base .. "/sum", table.concat(bytes)),
  missing = kr.HTTPRequest(base .. "/missing"),
  headers = kr.HTTPRequest(base .. "/headers"),
  moved = kr.HTTPRequest(base .. "/moved"),
  followed = kr.HTTPRequest{url = base .. "/moved", follow_redirects = true},
  stall = kr.HTTPRequest{url = base .. "/stall", timeout = 0.5},
}
local player = kr.HTTPRequest(base .. "/player.json")
function kr.Advance(dt)
  for name, r in pairs(requests) do
    r:Poll()
    if r.success or r.failure then
      local h = r:Headers()
      log("http " .. name .. " " .. tostring(r.success) .. " " .. r.status .. " " .. #r.response .. " " ..
          checksum(r.response) .. " [" .. (#r.response < 40 and r.response or "") .. "] [" .. r.error .. "] [" ..
          tostring(h["x-game-level"]) .. "] [" .. tostring(h["set-cookie"]) .. "] [" .. tostring(h.location) .. "]")
      requests[name] = nil
    end
  end
  player:Poll()
  if next(requests) == nil and (player.success or player.failure) then
    local value = kr.FromJSON(player.response)
    log("http player " .. value.name .. " " .. kr.ToJSON(value.best))
    kr.Quit()
  end
end
"""


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def outcomes(lines):
    """{name: text after the name} for every 'http <name> ...' log line."""
    found = {}
    for line in lines:
        if ": http " in line:
            name, _, rest = line.split(": http ", 1)[1].partition(" ")
            found[name] = rest
    return found


class HTTPTest(GameTestCase):
    def setUp(self):
        super().setUp()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.paths = []
        self.server.stalled = threading.Event()
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def tearDown(self):
        self.server.stalled.set()
        self.server.shutdown()
        self.server.server_close()
        super().tearDown()

    def test_requests_run_while_the_game_steps(self):
        main = MAIN % {"port": self.server.server_address[1], "closed": closed_port()}
        with Game(self.game("http", {"config.lua": CONFIG, "main.lua": main})) as game:
            self.assertEqual(game.wait_exit(60), 0)
            found = outcomes(game.lines())

        self.assertEqual(found["cancelled"], "true request cancelled")
        self.assertEqual(found["file-at-once"], "true")
        self.assertRegex(found["get"], r"^true \d+ \[hello from loopback\] \[\]$")
        self.assertRegex(found["post"],
                         r"^true \d+ \[got name=karvel&score=42 as application/x-www-form-urlencoded\] \[\]$")
        self.assertRegex(found["missing"], r"^true \d+ \[<h1>not here</h1>\] \[\]$")
        self.assertRegex(found["refused"], r"^false \d+ \[\] \[.*[Cc]onnect.*\]$")
        self.assertRegex(found["file"], r'^false 1 \[\] \[Protocol "file" not supported')
        # The slow answer takes a second; the game went on stepping meanwhile.
        self.assertGreater(int(found["slow"].split()[1]), 20)
        self.assertRegex(found["slow"], r"^true \d+ \[late\] \[\]$")
        # The cancelled request may or may not have been sent before it was cancelled.
        paths = sorted(p for p in self.server.paths if p != ("GET", "/slow"))
        self.assertEqual(paths, [("GET", "/hello"), ("GET", "/missing"), ("POST", "/echo")])
        self.assertIn(self.server.paths.count(("GET", "/slow")), (1, 2))


    def test_a_game_sees_every_byte_the_status_the_headers_and_the_timeout(self):
        main = REPLIES % {"port": self.server.server_address[1]}
        with Game(self.game("replies", {"config.lua": CONFIG, "main.lua": main})) as game:
            self.assertEqual(game.wait_exit(60), 0)
            found = outcomes(game.lines())
        with open(OGG_FILE, "rb") as f:
            ogg = f.read()
        self.assertEqual(found["binary"], "true 200 1024 %d [] [] [nil] [nil] [nil]" % checksum(BINARY_BODY))
        self.assertEqual(found["ogg"], "true 200 %d %d [] [] [nil] [nil] [nil]" % (len(ogg), checksum(ogg)))
        echoed = b"256 %d" % checksum(bytes(range(256)))
        self.assertEqual(found["post"], "true 200 %d %d [%s] [] [nil] [nil] [nil]"
                         % (len(echoed), checksum(echoed), echoed.decode()))
        self.assertEqual(found["missing"], "true 404 17 %d [<h1>not here</h1>] [] [nil] [nil] [nil]"
                         % checksum(b"<h1>not here</h1>"))
        self.assertEqual(found["headers"], "true 201 2 %d [ok] [] [7] [a=1, b=2] [nil]" % checksum(b"ok"))
        self.assertEqual(found["moved"], "true 302 5 %d [moved] [] [nil] [nil] [/hello]" % checksum(b"moved"))
        self.assertEqual(found["followed"], "true 200 19 %d [hello from loopback] [] [nil] [nil] [nil]"
                         % checksum(b"hello from loopback"))
        self.assertEqual(found["stall"], "false 0 0 0 [] [request timed out after 0.5 seconds] [nil] [nil] [nil]")
        # Python's json module escapes the accents as \\u; the game reads them as UTF-8.
        self.assertEqual(found["player"], "Zoë Ångström 3.141592653589793")

    def test_https_verifies_the_certificate(self):
        # A self-signed certificate for loopback: encryption works, trust does not.
        cert, key = os.path.join(self.scratch, "cert.pem"), os.path.join(self.scratch, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        tls.paths = []
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        threading.Thread(target=tls.serve_forever, daemon=True).start()
        main = """
local r = kr.HTTPRequest("https://127.0.0.1:%d/hello")
function kr.Advance(dt)
  r:Poll()
  if r.success or r.failure then
    log("http tls " .. tostring(r.success) .. " [" .. r.response .. "] [" .. r.error .. "]")
    kr.Quit()
  end
end
""" % tls.server_address[1]
        try:
            with Game(self.game("tls", {"config.lua": CONFIG, "main.lua": main})) as game:
                self.assertEqual(game.wait_exit(60), 0)
                found = outcomes(game.lines())
        finally:
            tls.shutdown()
            tls.server_close()
        self.assertRegex(found["tls"], r"^false \[\] \[.*certificate.*\]$")
        self.assertEqual(tls.paths, [], "no request went over an unverified connection")


if __name__ == "__main__":
    unittest.main()
