"""Small local sites and proxies on 127.0.0.1."""

import http.server
import socket
import sys
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Answer:
    """A page of a LocalSite other than plain HTML: its bytes, type and
    headers; `cut_after` bytes of the body are sent and the connection is
    then dropped; `hold` (an Event) holds the rest of the body until set."""

    def __init__(self, body, content_type="application/octet-stream", headers=None, cut_after=None, hold=None):
        self.body = body if isinstance(body, bytes) else body.encode()
        self.content_type = content_type
        self.headers = headers or {}
        self.cut_after = cut_after
        self.hold = hold


class RecordingProxy:
    """A proxy on 127.0.0.1 that notes each request line and answers none:
    with hang_up it closes each connection at once (the address is
    unreachable), without it keeps them open until close() (a server that
    never answers). Nothing leaves the machine."""

    def __init__(self, hang_up):
        self.hang_up = hang_up
        self.requests, self.connections = [], []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.url = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            if self.hang_up:
                connection.settimeout(5)
            else:
                self.connections.append(connection)
            try:
                self.requests.append(connection.recv(4096).split(b"\r\n")[0].decode(errors="replace"))
            except OSError:
                if self.hang_up:
                    self.requests.append("")
            if self.hang_up:
                connection.close()

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


class LocalSite:
    """An HTTP server on 127.0.0.1 that answers every path with `page` (or
    with `pages[path]`, HTML text or an Answer) and records the paths asked
    for. `before_answer`, when given, runs in the handler before each answer
    (to hold it, say). `port`: the port to listen on; any free one when 0."""

    PAGE = "<html><head><title>Local</title></head><body><h1 id='hello'>Hello</h1></body></html>"

    def __init__(self, page=PAGE, pages=None, before_answer=None, port=0):
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                if before_answer:
                    before_answer(self)
                answer = (pages or {}).get(self.path.split("?")[0], page)
                if not isinstance(answer, Answer):
                    answer = Answer(answer, "text/html; charset=utf-8")
                self.send_response(200)
                self.send_header("Content-Type", answer.content_type)
                self.send_header("Content-Length", str(len(answer.body)))
                for name, value in answer.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                if answer.hold:
                    self.wfile.write(answer.body[:1024])
                    self.wfile.flush()
                    answer.hold.wait(60)
                    self.wfile.write(answer.body[1024:])
                elif answer.cut_after is not None:
                    self.wfile.write(answer.body[:answer.cut_after])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                else:
                    self.wfile.write(answer.body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A reader that went away (a page process ended, a load
                # replaced) is no fault of the site's.
                if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
                    super().handle_error(request, client_address)

        self.server = Server(("127.0.0.1", port), Handler)
        # The serving loop accepts only what select reported; a connection
        # that is gone by then must not leave it blocked in accept(), where
        # it could no longer see a shutdown.
        self.server.socket.setblocking(False)
        # Handler threads still reading a kept-alive connection are daemons;
        # closing never waits for them.
        self.server.block_on_close = False
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self._serving = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._serving.start()

    def close(self):
        # shutdown() waits without a limit for the loop to see it: ask from a
        # thread of its own and wait here for a bounded time.
        threading.Thread(target=self.server.shutdown, daemon=True).start()
        self._serving.join(timeout=10)
        self.server.server_close()
        if self._serving.is_alive():
            raise AssertionError("the local site's serving loop did not end within 10 s")
