// The zoomable photo mosaic: shows the deep-zoom pyramid of mosaic_files/
// fitted to the window and names the photo under the mouse once the cells
// are large enough to see. Everything it loads lies in this folder.
(function () {
  "use strict";
  var m = window.zorbelMosaic;
  var label = document.getElementById("photo-name");
  if (!m || typeof OpenSeadragon === "undefined") {
    label.textContent = "The mosaic's files are incomplete (cells.js or the viewer is missing).";
    return;
  }
  if (m.title) document.title = m.title + " \u2013 photo mosaic";

  var viewer = OpenSeadragon({
    id: "mosaic",
    prefixUrl: "viewer/images/",
    // The canvas drawer shows tiles read from file:// pages, which a WebGL
    // drawer may not use.
    drawer: "canvas",
    tileSources: {
      Image: {
        xmlns: "http://schemas.microsoft.com/deepzoom/2008",
        Url: m.tiles,
        Format: m.format,
        Overlap: String(m.overlap),
        TileSize: String(m.tileSize),
        Size: { Width: String(m.width), Height: String(m.height) }
      }
    },
    showRotationControl: false,
    maxZoomPixelRatio: 4,
    visibilityRatio: 0.5,
    animationTime: 0.8
  });

  // Cells in buckets of about one cell, each holding the cells that meet it
  // in drawing order, so the last one holding a point is the one on top.
  var cells = m.cells || [];
  var count = Math.floor(cells.length / 5);
  var bw = count ? Math.max(8, cells[2]) : 64;
  var bh = count ? Math.max(8, cells[3]) : 64;
  var columns = Math.max(1, Math.ceil(m.width / bw));
  var rows = Math.max(1, Math.ceil(m.height / bh));
  var buckets = new Array(columns * rows);
  var smallest = Infinity;
  for (var i = 0; i < count; i++) {
    var x = cells[5 * i], y = cells[5 * i + 1], w = cells[5 * i + 2], h = cells[5 * i + 3];
    if (w <= 0 || h <= 0) continue;
    smallest = Math.min(smallest, w, h);
    var c0 = Math.max(0, Math.floor(x / bw)), c1 = Math.min(columns - 1, Math.floor((x + w - 1) / bw));
    var r0 = Math.max(0, Math.floor(y / bh)), r1 = Math.min(rows - 1, Math.floor((y + h - 1) / bh));
    for (var r = r0; r <= r1; r++)
      for (var c = c0; c <= c1; c++) {
        var k = r * columns + c;
        (buckets[k] || (buckets[k] = [])).push(i);
      }
  }

  // The index of the cell on top at mosaic pixel (x, y), or -1.
  function cellAt(x, y) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
    var list = buckets[Math.floor(y / bh) * columns + Math.floor(x / bw)];
    if (!list) return -1;
    for (var k = list.length - 1; k >= 0; k--) {
      var j = 5 * list[k];
      if (x >= cells[j] && x < cells[j] + cells[j + 2] && y >= cells[j + 1] && y < cells[j + 1] + cells[j + 3])
        return list[k];
    }
    return -1;
  }

  // Screen pixels per mosaic pixel at the current view.
  function scale() {
    var item = viewer.world.getItemAt(0);
    return item ? item.viewportToImageZoom(viewer.viewport.getZoom(true)) : 0;
  }

  var mouse = null;  // the mouse over the viewer, in element pixels
  function describe() {
    if (!mouse || !viewer.world.getItemAt(0)) return "";
    var p = viewer.viewport.viewerElementToImageCoordinates(mouse);
    var x = Math.floor(p.x), y = Math.floor(p.y);
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return "";
    if (!count) return "";
    if (scale() * smallest < 24) return "Zoom in to see the name of each photo";
    var i = cellAt(x, y);
    if (i < 0) return "";
    var j = 5 * i;
    return m.photos[cells[j + 4]] + " \u2014 at " + cells[j] + ", " + cells[j + 1] + " (" +
        cells[j + 2] + " \u00d7 " + cells[j + 3] + " pixels of " + m.width + " \u00d7 " + m.height + ")";
  }
  function update() {
    var text = describe();
    if (label.textContent !== text) label.textContent = text;
  }

  // Listened to before the viewer's own handlers see the events.
  viewer.element.addEventListener("pointermove", function (e) {
    var box = viewer.element.getBoundingClientRect();
    mouse = new OpenSeadragon.Point(e.clientX - box.left, e.clientY - box.top);
    update();
  }, true);
  viewer.element.addEventListener("pointerleave", function () { mouse = null; update(); }, true);
  viewer.addHandler("animation", update);
  viewer.addHandler("animation-finish", update);

  // For tests and pages that embed the mosaic.
  window.zorbelViewer = viewer;
  window.zorbelCellAt = cellAt;
})();
