"""A real FTP server for the tests, on a free loopback port.

Usage: ftp_server.py ROOT [--user NAME --password WORD] [--cut-after BYTES]

Serves ROOT read-only (anonymously unless a user is given), prints
"port N" once it listens, and stops when its standard input closes, so it
never outlives the test that started it. With --cut-after, every download
breaks off after that many bytes with a 426 answer, as a dropped
connection would.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, FileProducer
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--cut-after", type=int)
    args = parser.parse_args()

    # Quiet: a cut transfer would print its traceback.
    logging.basicConfig(level=logging.CRITICAL, stream=sys.stderr)
    authorizer = DummyAuthorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, args.root, perm="elr")
    else:
        authorizer.add_anonymous(args.root, perm="elr")

    cut_after = args.cut_after

    class CuttingProducer(FileProducer):
        def __init__(self, *a, **kw):
            super().__init__(*a, **kw)
            self.sent = 0

        def more(self):
            if self.sent >= cut_after:
                raise ConnectionAbortedError("cut by the test")
            data = super().more()[: cut_after - self.sent]
            self.sent += len(data)
            return data

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    # Answer a refused login at once rather than after the usual pause.
    Handler.auth_failed_timeout = 0
    if cut_after is not None:
        # sendfile() would hand the whole file to the kernel, past the producer.
        Handler.use_sendfile = False
        import pyftpdlib.handlers as handlers
        handlers.FileProducer = CuttingProducer

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("port %d" % server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
