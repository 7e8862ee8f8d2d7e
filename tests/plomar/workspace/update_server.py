"""A small HTTPS server for the update check's tests.

Usage: update_server.py CERT KEY ROOT PORTFILE
Serves the files below ROOT, and a few paths that misbehave on purpose:
/status/404, /redirect-http/<path>, /redirect-https/<path>, /stall,
/truncated.zip. The chosen port is written to PORTFILE.
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, length=None):
        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        path = self.path
        if path.startswith("/status/"):
            self.send_body(int(path.split("/")[2]), b"<html>error page</html>")
        elif path.startswith("/redirect-http/"):
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (self.server.server_port, path[15:]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path.startswith("/redirect-https/"):
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1:%d/%s" % (self.server.server_port, path[16:]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(20)
        elif path == "/truncated.zip":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"PK" * 1000)
            self.wfile.flush()
            self.close_connection = True
        else:
            file = os.path.join(self.server.root, path.lstrip("/"))
            if not os.path.isfile(file):
                self.send_body(404, b"<html>not found</html>")
                return
            with open(file, "rb") as f:
                self.send_body(200, f.read())


def main():
    cert, key, root, portfile = sys.argv[1:5]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = root
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.server_port))
    os.replace(portfile + ".tmp", portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
