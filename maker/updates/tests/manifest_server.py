"""Local manifest server for the update check tests.

Serves HTTPS with the given certificate and plain HTTP beside it, both on
127.0.0.1, and prints "<https port> <http port>" once both listen.

Paths:
  /send?status=S&body=B      answers status S (default 200) with body B
  /redirect/N                redirects N more times, then serves a manifest
  /to-http?body=B            redirects to the plain HTTP server's /send?body=B
  /to-https?body=B           redirects to the HTTPS server's /send?body=B
  /headers                   a manifest whose url is the request headers as JSON
  /slow?head=H&body=T        waits H seconds before the headers, T more before the body
  /stall-body                sends headers and part of the body, then waits
  /padded?size=N&length=L    a manifest padded with spaces to exactly N bytes,
                             with a Content-Length header unless L is 0
"""
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

CHAIN_MANIFEST = json.dumps({"version": "0.0.3", "url": "https://127.0.0.1/chain-end"})


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that give up early are part of the tests


class Handler(http.server.BaseHTTPRequestHandler):
    http_port = 0
    https_port = 0

    def log_message(self, *args):
        pass

    def answer(self, status, body, extra_headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location):
        self.answer(302, "Moved to " + location, [("Location", location)])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        path = url.path
        if path == "/send":
            self.answer(int(query.get("status", "200")), query.get("body", ""))
        elif path.startswith("/redirect/"):
            left = int(path[len("/redirect/"):])
            if left > 0:
                self.redirect("/redirect/%d" % (left - 1))
            else:
                self.answer(200, CHAIN_MANIFEST)
        elif path == "/to-http":
            self.redirect("http://127.0.0.1:%d/send?%s" % (
                Handler.http_port, urllib.parse.urlencode({"body": query.get("body", "")})))
        elif path == "/to-https":
            self.redirect("https://127.0.0.1:%d/send?%s" % (
                Handler.https_port, urllib.parse.urlencode({"body": query.get("body", "")})))
        elif path == "/headers":
            received = [[name, value] for name, value in self.headers.items()]
            self.answer(200, json.dumps({"version": "0.0.1", "url": json.dumps(received)}))
        elif path == "/slow":
            time.sleep(float(query.get("head", "0")))
            data = json.dumps({"version": "0.0.3", "url": "https://127.0.0.1/slow"}).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.flush()
            time.sleep(float(query.get("body", "0")))
            self.wfile.write(data)
        elif path == "/padded":
            manifest = json.dumps({"version": "0.0.3", "url": "https://127.0.0.1/padded"}).encode()
            data = manifest + b" " * (int(query["size"]) - len(manifest))
            self.send_response(200)
            if query.get("length", "1") != "0":
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                self.wfile.write(data)
            except OSError:
                pass  # the client stopped reading at its limit
        elif path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b'{"version": "0.0.3", ')
            self.wfile.flush()
            time.sleep(60)
        else:
            self.answer(404, "not found")


def main():
    cert_file, key_file = sys.argv[1], sys.argv[2]
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_file)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    Handler.http_port = plain.server_address[1]
    Handler.https_port = secure.server_address[1]
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    print(secure.server_address[1], plain.server_address[1], flush=True)
    secure.serve_forever()


if __name__ == "__main__":
    main()
