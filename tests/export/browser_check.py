#!/usr/bin/env python3
"""Opens a web mosaic in headless Chromium and reports what a user would see.

Usage: browser_check.py CHROMIUM FOLDER CELL_X CELL_Y CELL_W CELL_H SCREENSHOT.png

Chromium is driven through the DevTools protocol over a pipe (file
descriptors 3 and 4 of the browser), so nothing but the standard library is
needed. Prints key=value lines: the mosaic size the viewer reports, where the
fitted mosaic lies in the screenshot, the label under the mouse when fitted
and when zoomed onto the given cell, and the requests the page made.
"""
import base64
import fcntl
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1000, 700


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and answers on fd 4.
        high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
        high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)

        def descriptors():
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (WIDTH, HEIGHT), "--remote-debugging-pipe", "about:blank"]
        self.process = subprocess.Popen([chromium] + flags, preexec_fn=descriptors, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=sys.stderr)
        for fd in (to_browser_r, from_browser_w, high_r, high_w):
            os.close(fd)
        self.out = os.fdopen(to_browser_w, "wb", buffering=0)
        self.inp = os.fdopen(from_browser_r, "rb", buffering=0)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.events = []

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read(65536)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.out.write(json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s" % json.dumps(result["exceptionDetails"])[:400])
        return result["result"].get("value")

    def wait_for(self, expression, seconds=40):
        end = time.time() + seconds
        while time.time() < end:
            if self.evaluate(expression):
                return
            time.sleep(0.1)
        raise RuntimeError("timed out waiting for: " + expression)

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


LOADED = """(function () {
  var v = window.zorbelViewer, t = v && v.world.getItemAt(0);
  return !!(t && t.getFullyLoaded() &&
            Math.abs(v.viewport.getZoom(true) - v.viewport.getZoom(false)) < 1e-9);
})()"""

PLACE = """(function () {
  var v = window.zorbelViewer, t = v.world.getItemAt(0), s = t.getContentSize();
  var a = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(0, 0));
  var b = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(s.x, s.y));
  var box = v.element.getBoundingClientRect();
  return JSON.stringify({w: s.x, h: s.y, left: a.x + box.left, top: a.y + box.top,
                         right: b.x + box.left, bottom: b.y + box.top});
})()"""

LABEL = "document.getElementById('photo-name').textContent"


def screen_point(browser, x, y):
    p = json.loads(browser.evaluate("""(function () {
      var v = window.zorbelViewer, t = v.world.getItemAt(0);
      var p = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(%f, %f));
      var box = v.element.getBoundingClientRect();
      return JSON.stringify({x: p.x + box.left, y: p.y + box.top});
    })()""" % (x, y)))
    return p["x"], p["y"]


def hover(browser, x, y):
    for dx in (3, 0):  # two moves, so the page sees movement onto the point
        browser.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x + dx, "y": y})
    time.sleep(0.3)
    return browser.evaluate(LABEL)


def main():
    chromium, folder = sys.argv[1], sys.argv[2]
    cx, cy, cw, ch = (float(v) for v in sys.argv[3:7])
    shot = sys.argv[7]
    folder_url = pathlib.Path(os.path.abspath(folder)).as_uri() + "/"
    profile = tempfile.mkdtemp(prefix="zb-chromium-")
    browser = Browser(chromium, profile)
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.call("Network.enable")
        browser.call("Page.enable")
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        browser.call("Page.navigate", {"url": folder_url + "index.html"})
        browser.wait_for(LOADED)
        time.sleep(0.5)
        browser.wait_for(LOADED)
        place = json.loads(browser.evaluate(PLACE))
        data = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(shot, "wb") as f:
            f.write(base64.b64decode(data))

        x, y = screen_point(browser, cx + cw / 2, cy + ch / 2)
        fitted = hover(browser, x, y)

        browser.evaluate("""(function () {
          var v = window.zorbelViewer;
          v.viewport.fitBounds(v.viewport.imageToViewportRectangle(%f, %f, %f, %f), true);
          return true; })()""" % (cx - cw, cy - ch, 3 * cw, 3 * ch))
        browser.wait_for(LOADED)
        x, y = screen_point(browser, cx + cw / 2, cy + ch / 2)
        zoomed = hover(browser, x, y)

        urls = [e["params"]["request"]["url"] for e in browser.events
                if e.get("method") == "Network.requestWillBeSent"]
        outside = [u for u in urls if not u.startswith(folder_url) and not u.startswith("data:")]
        print("contentWidth=%d" % place["w"])
        print("contentHeight=%d" % place["h"])
        print("imageLeft=%d" % round(place["left"]))
        print("imageTop=%d" % round(place["top"]))
        print("imageRight=%d" % round(place["right"]))
        print("imageBottom=%d" % round(place["bottom"]))
        print("labelFitted=" + fitted)
        print("labelZoomed=" + zoomed)
        print("requests=%d" % len(urls))
        print("tileRequests=%d" % sum(1 for u in urls if "/mosaic_files/" in u))
        print("outsideRequests=%d" % len(outside))
        print("firstOutside=" + (outside[0] if outside else ""))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
