#!/usr/bin/env python3
"""Opens a web mosaic in headless Chromium and reports what a user would see.

Usage: browser_check.py CHROMIUM FOLDER CELL_X CELL_Y CELL_W CELL_H SCREENSHOT.png [FULL_ZOOM.png]

Chromium is driven through the DevTools protocol over a pipe (file
descriptors 3 and 4 of the browser), so nothing but the standard library is
needed. Prints key=value lines: the mosaic size the viewer reports (in
mosaic pixels), where the fitted mosaic lies in the screenshot, the label
under the mouse when fitted and when zoomed onto the given cell, the bar
above the mosaic and its download link (and whether the picture it names
loads), and the requests the page made. With FULL_ZOOM.png, also the view
at full zoom centred on the cell (where the cell lies in it), and what the
keys "-" and "+" and the viewer's home button do to the zoom.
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
  var d = window.zorbelDetail;
  var a = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(0, 0));
  var b = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(s.x, s.y));
  var box = v.element.getBoundingClientRect();
  return JSON.stringify({w: s.x / d, h: s.y / d, left: a.x + box.left, top: a.y + box.top,
                         right: b.x + box.left, bottom: b.y + box.top});
})()"""

LABEL = "document.getElementById('photo-name').textContent"


def screen_point(browser, x, y):
    p = json.loads(browser.evaluate("""(function () {
      var v = window.zorbelViewer, t = v.world.getItemAt(0);
      var d = window.zorbelDetail;
      var p = t.imageToViewerElementCoordinates(new OpenSeadragon.Point(%f * d, %f * d));
      var box = v.element.getBoundingClientRect();
      return JSON.stringify({x: p.x + box.left, y: p.y + box.top});
    })()""" % (x, y)))
    return p["x"], p["y"]


def hover(browser, x, y):
    for dx in (3, 0):  # two moves, so the page sees movement onto the point
        browser.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x + dx, "y": y})
    time.sleep(0.3)
    return browser.evaluate(LABEL)


ZOOM = "window.zorbelViewer.viewport.getZoom(true)"

DOWNLOAD = """(function () {
  var a = document.getElementById('download');
  if (!a) return JSON.stringify({href: '', text: ''});
  var img = new Image();
  window.zorbelDownloadCheck = null;
  img.onload = function () { window.zorbelDownloadCheck = img.naturalWidth + 'x' + img.naturalHeight; };
  img.onerror = function () { window.zorbelDownloadCheck = 'error'; };
  img.src = a.href;
  return JSON.stringify({href: a.href, text: a.textContent});
})()"""


def press(browser, key, code, keycode):
    for kind in ("keyDown", "char", "keyUp"):
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode}
        if kind == "char":
            params = {"type": kind, "text": key, "unmodifiedText": key, "key": key}
        browser.call("Input.dispatchKeyEvent", params)
    time.sleep(0.2)
    browser.wait_for(LOADED)


def click(browser, x, y):
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent",
                     {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
    time.sleep(0.2)
    browser.wait_for(LOADED)


def full_zoom(browser, cx, cy, cw, ch, shot):
    """The view at full zoom on the cell's centre: its screenshot, where the
    cell lies in it, then the zoom keys and the home button."""
    browser.evaluate("""(function () {
      var v = window.zorbelViewer, d = window.zorbelDetail;
      var c = v.viewport.imageToViewportCoordinates(new OpenSeadragon.Point(%f * d, %f * d));
      v.viewport.zoomTo(v.viewport.getMaxZoom(), null, true);
      v.viewport.panTo(c, true);
      return true; })()""" % (cx + cw / 2, cy + ch / 2))
    browser.wait_for(LOADED)
    time.sleep(0.5)
    browser.wait_for(LOADED)
    a = screen_point(browser, cx, cy)
    b = screen_point(browser, cx + cw, cy + ch)
    data = browser.call("Page.captureScreenshot", {"format": "png"})["data"]
    with open(shot, "wb") as f:
        f.write(base64.b64decode(data))
    print("zoomLeft=%d" % round(a[0]))
    print("zoomTop=%d" % round(a[1]))
    print("zoomRight=%d" % round(b[0]))
    print("zoomBottom=%d" % round(b[1]))

    # The viewer's keys work without a click into it; then its home button.
    full = browser.evaluate(ZOOM)
    press(browser, "-", "Minus", 189)
    out = browser.evaluate(ZOOM)
    press(browser, "+", "Equal", 187)
    back = browser.evaluate(ZOOM)
    home = browser.evaluate("window.zorbelViewer.viewport.getHomeZoom()")
    button = json.loads(browser.evaluate("""(function () {
      var b = document.querySelector('[title="Go home"]');
      if (!b) return JSON.stringify(null);
      var r = b.getBoundingClientRect();
      return JSON.stringify({x: r.left + r.width / 2, y: r.top + r.height / 2}); })()"""))
    print("keyZoomOut=%.3f" % (out / full))
    print("keyZoomIn=%.3f" % (back / out))
    if button:
        click(browser, button["x"], button["y"])
        print("homeButton=%.3f" % (browser.evaluate(ZOOM) / home))
    else:
        print("homeButton=missing")


def main():
    chromium, folder = sys.argv[1], sys.argv[2]
    cx, cy, cw, ch = (float(v) for v in sys.argv[3:7])
    shot = sys.argv[7]
    zoom_shot = sys.argv[8] if len(sys.argv) > 8 else None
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
          var v = window.zorbelViewer, d = window.zorbelDetail;
          v.viewport.fitBounds(v.viewport.imageToViewportRectangle(%f * d, %f * d, %f * d, %f * d), true);
          return true; })()""" % (cx - cw, cy - ch, 3 * cw, 3 * ch))
        browser.wait_for(LOADED)
        x, y = screen_point(browser, cx + cw / 2, cy + ch / 2)
        zoomed = hover(browser, x, y)

        about = browser.evaluate("document.getElementById('mosaic-facts').textContent")
        download = json.loads(browser.evaluate(DOWNLOAD))
        if download["href"]:
            browser.wait_for("window.zorbelDownloadCheck !== null")
        print("about=" + about)
        print("downloadHref=" + download["href"])
        print("downloadText=" + download["text"])
        print("downloadLoads=" + (browser.evaluate("window.zorbelDownloadCheck") if download["href"] else ""))
        if zoom_shot:
            full_zoom(browser, cx, cy, cw, ch, zoom_shot)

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
