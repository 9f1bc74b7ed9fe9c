"""A real velquor34d with the demonstration plant for the whole session."""
import glob
import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "python"))


def _server_binary():
    env = os.environ.get("VQ34D")
    if env:
        return env
    for path in sorted(glob.glob(os.path.join(ROOT, "build", "*", "server", "velquor34d"))):
        if "asan" not in path and "tsan" not in path:
            return path
    pytest.fail("velquor34d not found: set VQ34D or build it under build/")


@pytest.fixture(scope="session")
def server():
    proc = subprocess.Popen([_server_binary(), "--demo", "--port", "0", "--loopback"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = None
        for line in proc.stdout:
            if line.startswith("PORT "):
                port = int(line.split()[1])
                break
        if port is None:
            pytest.fail("velquor34d printed no PORT line")
        yield f"127.0.0.1 0 /PORT={port}"
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


@pytest.fixture()
def client(server):
    import velquor34
    with velquor34.Client(config_lines=[server]) as c:
        yield c
