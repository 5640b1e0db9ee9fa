# A local image service for the driver: on 127.0.0.1 at a free port (written to PORTFILE), it
# answers the daily list request with the pictures of FOLDER and serves them; every host name the
# game uses reaches it through the internet stand-in's loopback redirect. Ends after SECONDS.
#   python3 picture_service.py FOLDER PORTFILE SECONDS
import http.server, os, sys, threading

FOLDER, PORTFILE, SECONDS = sys.argv[1], sys.argv[2], float(sys.argv[3])
HOST = "pics.images.tinselrail.invalid"
NAMES = sorted(n for n in os.listdir(FOLDER) if n.lower().endswith((".png", ".jpg", ".jp2")))


class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        text = "retval=ok&" + "".join("get=%s/daily/%s&" % (HOST, n) for n in NAMES)
        print("service: list of %i pictures" % len(NAMES), flush=True)
        self.reply(200, text.encode(), "text/plain")

    def do_GET(self):
        name = os.path.basename(self.path)
        if name not in NAMES:
            self.reply(404, b"", "text/plain")
            return
        with open(os.path.join(FOLDER, name), "rb") as f:
            self.reply(200, f.read(), "application/octet-stream")
        print("service: sent %s" % name, flush=True)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(PORTFILE + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(PORTFILE + ".tmp", PORTFILE)
threading.Timer(SECONDS, server.shutdown).start()
server.serve_forever()
